// quendix-local-service: the local stand-in of the Quendix service.
//
//   quendix-local-service [--port N] [--host ADDR] [--data-dir DIR] [--no-auth]
//                         [--seed-session USER_ID]
//
// Serves until SIGINT or SIGTERM, and ends within two seconds of one.
// Prints "listening on <base>" once ready, so a script can wait for that
// line (and read the port when --port 0).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "foundation/Error.h"
#include "local_service/LocalService.h"
#include "local_service/account/AccountEndpoints.h"
#include "local_service/recording/RecordingEndpoints.h"
#include "local_service/recording/StorageServer.h"

namespace {

constexpr int kDefaultPort = 8787;  // the developer build's default service address
// How long a stop waits for the requests in flight.
constexpr auto kStopGrace = std::chrono::milliseconds(1500);

void usage() {
  std::fprintf(stderr,
               "usage: quendix-local-service [--port N] [--host ADDR] [--data-dir DIR] "
               "[--no-auth] [--seed-session USER_ID]\n");
}

}  // namespace

int main(int argc, char** argv) {
  using quendix::local_service::LocalService;
  LocalService::Options options;
  options.port = kDefaultPort;
  options.dataDir = "local-service-data";
  std::string seedUser;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") {
      options.port = std::atoi(next().c_str());
    } else if (arg == "--host") {
      options.host = next();
    } else if (arg == "--data-dir") {
      options.dataDir = next();
    } else if (arg == "--no-auth") {
      options.requireAuth = false;
    } else if (arg == "--seed-session") {
      seedUser = next();
    } else {
      usage();
      return 2;
    }
  }

  // Block the stop signals before any thread starts, then wait for one.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Presigned uploads go to a storage of their own on a second loopback
  // address, as they go to a storage service apart from the API.
  quendix::local_service::StorageServer::Options storageOptions;
  storageOptions.dataDir = std::filesystem::path(options.dataDir) / "storage";
  quendix::local_service::StorageServer storage(storageOptions);

  LocalService service(options);
  service.addModule(std::make_unique<quendix::local_service::AccountEndpoints>());
  service.addModule(std::make_unique<quendix::local_service::RecordingEndpoints>(storage));
  try {
    storage.start();
    service.start();
  } catch (const quendix::Error& e) {
    std::fprintf(stderr, "%s %s\n", e.what(), e.recoverySuggestion().value_or("").c_str());
    return 1;
  }
  if (!seedUser.empty()) {
    const auto session = service.state().tokens.issue(seedUser);
    std::printf("session user=%s access_token=%s refresh_token=%s\n", session.userId.c_str(),
                session.accessToken.c_str(), session.refreshToken.c_str());
  }
  std::printf("listening on %s\n", service.baseURL().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  // An orderly stop waits for every request in flight: an upload still
  // streaming its body, an answer held back by a fault's delay or trickled,
  // a kept-alive connection going idle (five seconds). A stop must not wait
  // on a client, so after a short grace the process ends without them;
  // every change of state is already on disk, each written whole.
  auto stopped = std::make_shared<std::promise<void>>();
  auto done = stopped->get_future();
  std::thread([&service, &storage, stopped] {
    service.stop();
    storage.stop();
    stopped->set_value();
  }).detach();
  if (done.wait_for(kStopGrace) != std::future_status::ready) {
    std::fprintf(stderr, "stopping without waiting for the requests still in flight\n");
    std::fflush(stderr);
    std::_Exit(0);
  }
  return 0;
}
