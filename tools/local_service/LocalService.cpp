#include "local_service/LocalService.h"

#include <httplib.h>

#include <optional>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Task.h"
#include "local_service/AuthEndpoints.h"
#include "local_service/ControlEndpoints.h"
#include "local_service/DiagnosticEndpoints.h"
#include "local_service/ProblemReportEndpoints.h"
#include "local_service/Router.h"
#include "local_service/UpdateEndpoints.h"

namespace quendix::local_service {

namespace {

// Connections stay open between requests, as a real service's do, so a
// client's connection reuse shows; the limits are far above what a test
// sends. An idle connection is closed after a few seconds because stopping
// the service waits for its open connections to go idle.
constexpr std::size_t kKeepAliveMaxRequests = 100000;
constexpr time_t kKeepAliveSeconds = 5;
// How long `start` waits for the serving loop to take over the socket.
constexpr auto kStartTimeout = std::chrono::seconds(5);

}  // namespace

struct LocalService::Server {
  httplib::Server http;
  // Endpoints keep references to the router: it lives as long as the server.
  std::unique_ptr<Router> router;
  std::optional<Task<>> loop;
};

LocalService::LocalService(Options options)
    : options_(std::move(options)),
      state_(std::make_unique<ServiceState>(options_.dataDir, options_.requireAuth)) {
  modules_.push_back(std::make_unique<AuthEndpoints>());
  modules_.push_back(std::make_unique<ProblemReportEndpoints>());
  modules_.push_back(std::make_unique<DiagnosticEndpoints>());
  modules_.push_back(std::make_unique<ControlEndpoints>());
  modules_.push_back(std::make_unique<UpdateEndpoints>());
}

LocalService::~LocalService() {
  stop();
}

void LocalService::addModule(std::unique_ptr<LocalServiceModule> module) {
  modules_.push_back(std::move(module));
}

int LocalService::start() {
  if (server_) return port_;
  server_ = std::make_unique<Server>();
  auto& http = server_->http;
  const int workers = options_.workerThreads;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  http.set_keep_alive_max_count(kKeepAliveMaxRequests);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  // Answers go out as written; a held-back head or trickled byte would
  // skew what clients measure.
  http.set_tcp_nodelay(true);
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      Router::sendEnvelope(
          res, res.status, false,
          res.status == 404 ? std::string("Not found.") : std::string("Request failed."));
    }
  });

  server_->router = std::make_unique<Router>(http, *state_);
  for (auto& module : modules_) module->install(*server_->router);

  port_ = options_.port == 0
              ? http.bind_to_any_port(options_.host)
              : (http.bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    server_.reset();
    throw Error("The local service could not listen on " + options_.host + ":" +
                    std::to_string(options_.port) + ".",
                "Pick another port with --port, or stop the program that holds it.");
  }
  server_->loop = Task<>::detached([&http](std::stop_token) { http.listen_after_bind(); });
  // `stop` only reaches a server that is already running, so wait for the
  // loop to take over the socket (connections meanwhile queue anyway).
  const auto deadline = Clock::system().now() + kStartTimeout;
  while (!http.is_running() && Clock::system().now() < deadline) {
    Clock::system().sleepFor(std::chrono::milliseconds(1));
  }
  if (!http.is_running()) {
    stop();
    throw Error("The local service did not start serving.",
                "Try again; if it keeps failing, "
                "check that loopback networking works.");
  }
  return port_;
}

void LocalService::stop() {
  if (!server_) return;
  server_->http.stop();
  if (server_->loop) server_->loop->value();
  server_.reset();
}

std::string LocalService::baseURL() const {
  return "http://" + options_.host + ":" + std::to_string(port_);
}

std::string LocalService::apiBase() const {
  return baseURL() + "/api";
}

}  // namespace quendix::local_service
