#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "foundation/DispatchQueue.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "local_service/LocalService.h"
#include "local_service/Router.h"
#include "platform/http/HttpSession.h"
#include "platform/http/HttpSessionContract.h"
#include "platform/http/fake/ScriptedConnectivityMonitor.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using local_service::Fault;
using local_service::LocalService;
using SteadyClock = std::chrono::steady_clock;

// "/__test/redirect?to=<address>" answers 302 towards the address.
class RedirectEndpoint final : public local_service::LocalServiceModule {
 public:
  void install(local_service::Router& router) override {
    router.handle("GET", "/__test/redirect",
                  [](const local_service::RecordedRequest& request, httplib::Response& res) {
                    res.status = 302;
                    res.set_header("Location", request.query.substr(request.query.find('=') + 1));
                  });
  }
};

// A keep-alive server that answers only the first request on each
// connection and closes the connection on the next one without a byte of
// answer: what a server that times out an idle connection just as a request
// goes out looks like to the client.
class OneAnswerPerConnectionServer {
 public:
  OneAnswerPerConnectionServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OneAnswerPerConnectionServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The request lines received ("POST /complete"), in order.
  std::vector<std::string> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::string lastBody() const {
    std::lock_guard lock(mutex_);
    return lastBody_;
  }

 private:
  struct Connection {
    int fd;
    std::string buffer;
    int answered = 0;
  };

  void serve() {
    std::vector<Connection> connections;
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) connections.push_back({fd, {}});
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        auto& c = connections[i - 1];
        char chunk[4096];
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
          ::close(c.fd);
          c.fd = -1;
          continue;
        }
        c.buffer.append(chunk, static_cast<std::size_t>(n));
        while (takeRequest(c)) {
          if (c.answered++ == 0) {
            static constexpr std::string_view kAnswer =
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
            [[maybe_unused]] auto sent = ::send(c.fd, kAnswer.data(), kAnswer.size(), 0);
          } else {
            ::close(c.fd);
            c.fd = -1;
            break;
          }
        }
      }
      std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const auto& c : connections) ::close(c.fd);
  }

  // Takes one whole request (head and Content-Length body) off the buffer.
  bool takeRequest(Connection& c) {
    const auto headEnd = c.buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    std::size_t bodyLength = 0;
    std::string head = c.buffer.substr(0, headEnd);
    for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (const auto at = head.find("content-length:"); at != std::string::npos) {
      bodyLength = std::stoul(head.substr(at + 15));
    }
    if (c.buffer.size() < headEnd + 4 + bodyLength) return false;
    {
      std::lock_guard lock(mutex_);
      const auto line = c.buffer.substr(0, c.buffer.find("\r\n"));
      received_.push_back(line.substr(0, line.rfind(' ')));
      lastBody_ = c.buffer.substr(headEnd + 4, bodyLength);
    }
    c.buffer.erase(0, headEnd + 4 + bodyLength);
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::string lastBody_;
  std::thread thread_;
};

// Every request to `path` answered only after `delay`.
Fault delayed(std::string path, std::chrono::milliseconds delay) {
  Fault fault;
  fault.path = std::move(path);
  fault.times = -1;
  fault.delay = delay;
  return fault;
}

// The libcurl session against the local service, whose echo endpoint
// answers every path below it.
class CurlHarness final : public test::HttpSessionHarness {
 public:
  CurlHarness() { service_.start(); }

  std::unique_ptr<HttpSession> makeSession(HttpRequestAdapter adapter) override {
    HttpSessionConfiguration c;
    c.label = "contract";
    return HttpSession::makeSystemSession(c, std::move(adapter));
  }
  std::string url(const std::string& path) const override {
    return service_.baseURL() + kPrefix + path;
  }
  void answer(const std::string& path, int status, const std::string& body) override {
    service_.state().faults.add(Fault::status("*", kPrefix + path, status, body, -1));
  }
  void stall(const std::string& path) override {
    service_.state().faults.add(delayed(kPrefix + path, 2s));
  }
  std::vector<test::ArrivedRequest> arrived() const override {
    std::vector<test::ArrivedRequest> out;
    for (const auto& request : service_.state().requests.all()) {
      HttpHeaders headers;
      for (const auto& [name, value] : request.headers) headers.add(name, value);
      out.push_back({request.method, request.path.substr(std::string(kPrefix).size()),
                     std::move(headers), request.body});
    }
    return out;
  }

 private:
  static constexpr const char* kPrefix = "/__test/echo";
  mutable LocalService service_{LocalService::Options{}};
};

using test::HttpSessionContract;
INSTANTIATE_TEST_SUITE_P(Curl, HttpSessionContract,
                         ::testing::Values(test::HttpSessionBackend{
                             "Curl", [] { return std::make_unique<CurlHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

// The libcurl session against the local service on loopback, with the
// session's time-outs scaled down from seconds to fractions of one.
class CurlHttpSession : public ::testing::Test {
 protected:
  void SetUp() override {
    service.addModule(std::make_unique<RedirectEndpoint>());
    service.start();
  }

  std::string url(const std::string& path) const { return service.baseURL() + path; }

  static HttpSessionConfiguration configuration(std::chrono::milliseconds request = 5s,
                                                std::chrono::milliseconds resource = 10s,
                                                std::size_t perHost = 6) {
    HttpSessionConfiguration c;
    c.label = "test";
    c.requestTimeout = request;
    c.resourceTimeout = resource;
    c.maxConnectionsPerHost = perHost;
    return c;
  }

  struct Sent {
    std::optional<HttpResponseRecord> record;
    bool onMain = false;
  };

  std::shared_ptr<Sent> send(HttpSession& session, HttpRequest request,
                             HttpSendOptions options = {}) {
    auto sent = std::make_shared<Sent>();
    session.send(
        std::move(request),
        [sent](HttpResponseRecord record) {
          sent->onMain = DispatchQueue::main().isCurrent();
          sent->record = std::move(record);
        },
        std::move(options));
    return sent;
  }

  HttpResponseRecord sendAndWait(HttpSession& session, HttpRequest request) {
    auto sent = send(session, std::move(request));
    EXPECT_TRUE(loop.runUntil([&] { return sent->record.has_value(); }, 20s));
    EXPECT_TRUE(sent->onMain);
    return sent->record.value_or(HttpResponseRecord{});
  }

  static HttpRequest get(std::string address) {
    return HttpRequest{HttpMethod::get, std::move(address), {}, {}};
  }

  test::ScratchFolder scratch;
  LocalService service{LocalService::Options{.dataDir = scratch / "service"}};
  MainLoop loop;
};

TEST_F(CurlHttpSession, TheRequestTimeOutEndsAStalledAnswerButNotASlowStartingOne) {
  // A time-out fifteen times the slow start, so that a server thread
  // slowed down under a sanitizer still answers within it.
  auto session = HttpSession::makeSystemSession(configuration(1500ms, 10s));
  Fault stall;
  stall.path = "/__test/echo";
  stall.delay = 4s;
  service.state().faults.add(stall);
  const auto started = SteadyClock::now();
  const auto stalled = sendAndWait(*session, get(url("/__test/echo")));
  ASSERT_TRUE(stalled.failure);
  EXPECT_EQ(stalled.failure->kind, HttpFailure::Kind::timedOut);
  EXPECT_LT(SteadyClock::now() - started, 4s) << "gave up only when the server answered";

  Fault slow;
  slow.path = "/__test/echo";
  slow.delay = 100ms;
  service.state().faults.add(slow);
  const auto answered = sendAndWait(*session, get(url("/__test/echo")));
  ASSERT_FALSE(answered.failure) << answered.failure->description;
  EXPECT_EQ(answered.response->statusCode, 200);
}

TEST_F(CurlHttpSession, TheResourceTimeOutEndsATransferThatKeepsTrickling) {
  Fault trickle;
  trickle.path = "/__test/echo";
  trickle.times = -1;
  trickle.action = Fault::Action::trickle;
  trickle.trickleInterval = 100ms;
  trickle.trickleBytes = 40;  // 4 s in all, never idle for long
  service.state().faults.add(trickle);

  // Idle time-outs ten trickle intervals long, so that a slowed-down server
  // thread does not look idle.
  auto bounded = HttpSession::makeSystemSession(configuration(1s, 1500ms));
  const auto started = SteadyClock::now();
  const auto cut = sendAndWait(*bounded, get(url("/__test/echo")));
  ASSERT_TRUE(cut.failure);
  EXPECT_EQ(cut.failure->kind, HttpFailure::Kind::timedOut);
  EXPECT_LT(SteadyClock::now() - started, 3500ms);

  // Data that keeps flowing keeps the request time-out from running out.
  // Only the request time-out is under test here: the idle one is long
  // enough that a server thread stalled under a sanitizer never reaches it.
  auto patient = HttpSession::makeSystemSession(configuration(5s, 20s));
  const auto whole = sendAndWait(*patient, get(url("/__test/echo")));
  ASSERT_FALSE(whole.failure) << whole.failure->description;
  EXPECT_EQ(whole.body->size(), 40u);
}

TEST_F(CurlHttpSession, NoMoreConnectionsToAHostThanConfigured) {
  Fault slow;
  slow.path = "/__test/echo";
  slow.times = -1;
  slow.delay = 500ms;
  service.state().faults.add(slow);
  for (std::size_t limit : {2u, 6u}) {
    SCOPED_TRACE(limit);
    service.state().requests.clear();
    auto session = HttpSession::makeSystemSession(configuration(5s, 20s, limit));
    std::vector<std::shared_ptr<Sent>> all;
    for (int i = 0; i < 12; ++i) all.push_back(send(*session, get(url("/__test/echo"))));
    ASSERT_TRUE(loop.runUntil(
        [&] {
          return std::all_of(all.begin(), all.end(), [](auto& s) { return s->record.has_value(); });
        },
        20s));
    for (const auto& s : all) EXPECT_FALSE(s->record->failure) << s->record->failure->description;
    EXPECT_EQ(service.state().requests.maxInFlight(), static_cast<int>(limit));
    EXPECT_LE(service.state().requests.connectionCount(), limit);
  }
}

TEST_F(CurlHttpSession, ConnectionsAreReused) {
  auto session = HttpSession::makeSystemSession(configuration());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sendAndWait(*session, get(url("/__test/echo"))).response->statusCode, 200);
  }
  EXPECT_EQ(service.state().requests.connectionCount(), 1u);
}

TEST_F(CurlHttpSession, AnswerHeadersAreFoundWhateverTheirLetterCase) {
  auto session = HttpSession::makeSystemSession(configuration());
  const auto record = sendAndWait(
      *session, HttpRequest{HttpMethod::put, url("/__test/echo"), {}, std::string("part")});
  ASSERT_TRUE(record.response);
  // The service writes "etag"; storage services differ in how they spell it.
  const auto etag = record.response->headers.value("ETag");
  ASSERT_TRUE(etag);
  EXPECT_EQ(etag->front(), '"');
  EXPECT_EQ(record.response->headers.value("etag"), etag);
}

TEST_F(CurlHttpSession, BrokenConnectionsMapToTheirFailureKinds) {
  auto session = HttpSession::makeSystemSession(configuration());
  service.state().faults.add(Fault::drop("GET", "/__test/echo"));
  const auto dropped = sendAndWait(*session, get(url("/__test/echo")));
  ASSERT_TRUE(dropped.failure);
  EXPECT_EQ(dropped.failure->kind, HttpFailure::Kind::connectionLost)
      << dropped.failure->description;

  LocalService gone({});
  const std::string closed = "http://127.0.0.1:" + std::to_string(gone.start()) + "/x";
  gone.stop();
  const auto refused = sendAndWait(*session, get(closed));
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->kind, HttpFailure::Kind::cannotConnect)
      << refused.failure->description;
  EXPECT_FALSE(refused.response);
}

TEST_F(CurlHttpSession, AFileIsStreamedWithProgressOnTheMainQueue) {
  const auto path = scratch / "part.bin";
  const std::size_t size = 3 * 1024 * 1024 + 17;
  {
    std::ofstream out(path, std::ios::binary);
    std::string chunk(size, 'v');
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  auto session = HttpSession::makeSystemSession(configuration());
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  bool progressOffMain = false;
  HttpSendOptions options;
  options.uploadProgress = [&](std::int64_t sent, std::int64_t total) {
    progressOffMain = progressOffMain || !DispatchQueue::main().isCurrent();
    progress.emplace_back(sent, total);
  };
  auto sent = send(
      *session,
      HttpRequest{
          HttpMethod::put, url("/__test/echo"), {{"Content-Type", "video/mp4"}}, FileBody{path}},
      std::move(options));
  ASSERT_TRUE(loop.runUntil([&] { return sent->record.has_value(); }, 20s));
  loop.runPending();
  ASSERT_FALSE(sent->record->failure);
  const auto echo = json::parse(*sent->record->body);
  EXPECT_EQ(echo["body_size"].get<std::size_t>(), size);
  ASSERT_FALSE(progress.empty());
  EXPECT_FALSE(progressOffMain);
  for (std::size_t i = 1; i < progress.size(); ++i)
    EXPECT_GE(progress[i].first, progress[i - 1].first);
  EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::int64_t>(size, size)));
  // The record keeps the request as it was sent, body and all.
  EXPECT_EQ(std::get<FileBody>(sent->record->request.body).path, path);
}

TEST_F(CurlHttpSession, AMissingFileFailsWithoutTraffic) {
  auto session = HttpSession::makeSystemSession(configuration());
  const auto path = scratch / "short.bin";
  std::ofstream(path, std::ios::binary) << std::string(100, 's');
  const FileBody bodies[] = {
      FileBody{scratch / "none"},
      FileBody{scratch.path()},  // a folder
      FileBody{path, 101},
      FileBody{path, 50, 51},
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body.path.string() + " from " + std::to_string(body.offset));
    const auto record =
        sendAndWait(*session, HttpRequest{HttpMethod::put, url("/__test/echo"), {}, body});
    ASSERT_TRUE(record.failure);
    EXPECT_EQ(record.failure->kind, HttpFailure::Kind::fileUnreadable);
  }
  EXPECT_TRUE(service.state().requests.all().empty());
}

TEST_F(CurlHttpSession, APartOfAFileGoesOutAsExactlyItsRange) {
  const auto path = scratch / "video.bin";
  std::string content;
  for (int i = 0; i < 300'000; ++i) content.push_back(static_cast<char>('a' + i % 23));
  std::ofstream(path, std::ios::binary) << content;
  auto session = HttpSession::makeSystemSession(configuration());
  struct Row {
    std::uint64_t offset;
    std::optional<std::uint64_t> length;
  };
  for (const Row row :
       {Row{0, 300'000}, Row{123'457, 70'001}, Row{299'999, std::nullopt}, Row{300'000, 0}}) {
    SCOPED_TRACE(row.offset);
    const auto record = sendAndWait(
        *session,
        HttpRequest{
            HttpMethod::put, url("/__test/echo"), {}, FileBody{path, row.offset, row.length}});
    ASSERT_FALSE(record.failure) << record.failure->description;
    EXPECT_EQ(service.state().requests.all().back().body,
              content.substr(row.offset, row.length.value_or(std::string::npos)));
  }
}

TEST_F(CurlHttpSession, MultipartFormsArriveInOrderWithTheirNamesAndTypes) {
  auto session = HttpSession::makeSystemSession(configuration());
  MultipartForm form;
  form.append("log_file", "line one\nline two\n", "app.log", "text/plain");
  form.append("platform", "linux");
  form.append("description", "It froze \u2014 twice");
  const auto record =
      sendAndWait(*session, HttpRequest{HttpMethod::post, url("/__test/echo"), {}, form});
  ASSERT_FALSE(record.failure);
  const auto received = service.state().requests.all().back();
  ASSERT_EQ(received.parts.size(), 3u);
  EXPECT_EQ(received.parts[0].name, "log_file");
  EXPECT_EQ(received.parts[0].fileName, "app.log");
  EXPECT_EQ(received.parts[0].contentType, "text/plain");
  EXPECT_EQ(received.parts[0].data, "line one\nline two\n");
  EXPECT_EQ(received.parts[1].name, "platform");
  EXPECT_EQ(received.parts[1].data, "linux");
  EXPECT_EQ(received.parts[2].data, "It froze \u2014 twice");
  EXPECT_NE(received.header("Content-Type")->find("multipart/form-data; boundary="),
            std::string::npos);
}

TEST_F(CurlHttpSession, ACancelledRequestEndsAtOnceAsCancelled) {
  Fault stall;
  stall.path = "/__test/echo";
  stall.delay = 3s;
  service.state().faults.add(stall);
  auto session = HttpSession::makeSystemSession(configuration());
  auto sent = std::make_shared<Sent>();
  const auto started = SteadyClock::now();
  auto task =
      session->send(get(url("/__test/echo")), [sent](HttpResponseRecord r) { sent->record = r; });
  task.cancel();
  task.cancel();  // a second cancel does nothing
  ASSERT_TRUE(loop.runUntil([&] { return sent->record.has_value(); }, 10s));
  EXPECT_EQ(sent->record->failure->kind, HttpFailure::Kind::cancelled);
  EXPECT_LT(SteadyClock::now() - started, 3s);
}

TEST_F(CurlHttpSession, DestroyingABusySessionEndsEveryRequestAsCancelled) {
  service.state().faults.add(delayed("/__test/echo", 3s));
  auto monitor = std::make_shared<ScriptedConnectivityMonitor>(true);
  auto c = configuration(10s, 20s);
  c.waitsForConnectivity = true;
  c.connectivity = monitor;
  auto session = HttpSession::makeSystemSession(c);
  // Several on the wire, then several held back for the network.
  std::vector<std::shared_ptr<Sent>> all;
  for (int i = 0; i < 4; ++i) all.push_back(send(*session, get(url("/__test/echo"))));
  ASSERT_TRUE(loop.runUntil([&] { return service.state().requests.all().size() == 4; }, 10s));
  monitor->setReachable(false);
  for (int i = 0; i < 3; ++i) all.push_back(send(*session, get(url("/__test/echo"))));
  loop.runUntil([] { return false; }, 100ms);

  const auto started = SteadyClock::now();
  session.reset();
  ASSERT_TRUE(loop.runUntil(
      [&] {
        return std::all_of(all.begin(), all.end(), [](auto& s) { return s->record.has_value(); });
      },
      10s));
  EXPECT_LT(SteadyClock::now() - started, 3s) << "waited for the answers";
  for (const auto& s : all) {
    ASSERT_TRUE(s->record->failure);
    EXPECT_EQ(s->record->failure->kind, HttpFailure::Kind::cancelled);
  }
}

TEST_F(CurlHttpSession, AWaitingSessionHoldsRequestsUntilTheNetworkIsBack) {
  auto monitor = std::make_shared<ScriptedConnectivityMonitor>(false);
  auto c = configuration(5s, 10s);
  c.waitsForConnectivity = true;
  c.connectivity = monitor;
  auto session = HttpSession::makeSystemSession(c);
  auto held = send(*session, get(url("/__test/echo")));
  // Integration tests may wait on real time: nothing must go out meanwhile.
  loop.runUntil([] { return false; }, 300ms);
  EXPECT_FALSE(held->record);
  EXPECT_TRUE(service.state().requests.all().empty());
  monitor->setReachable(true);
  ASSERT_TRUE(loop.runUntil([&] { return held->record.has_value(); }, 10s));
  EXPECT_FALSE(held->record->failure);
  EXPECT_EQ(held->record->response->statusCode, 200);

  // Offline for longer than the resource time-out: the request times out.
  monitor->setReachable(false);
  c.resourceTimeout = 300ms;
  auto brief = HttpSession::makeSystemSession(c);
  const auto timedOut = sendAndWait(*brief, get(url("/__test/echo")));
  ASSERT_TRUE(timedOut.failure);
  EXPECT_EQ(timedOut.failure->kind, HttpFailure::Kind::timedOut);
  EXPECT_EQ(service.state().requests.all().size(), 1u);
}

TEST_F(CurlHttpSession, OnlyHttpsOrLoopbackAddressesAreUsed) {
  auto session = HttpSession::makeSystemSession(configuration());
  for (const char* refused : {"http://example.test/x", "ftp://127.0.0.1/x", "not an address"}) {
    const auto record = sendAndWait(*session, get(refused));
    ASSERT_TRUE(record.failure) << refused;
    EXPECT_EQ(record.failure->kind, HttpFailure::Kind::badURL) << refused;
  }
}

TEST_F(CurlHttpSession, RedirectsObeyTheAddressRuleOfTheFirstRequest) {
  // Time-outs far above the bound below, so a refusal is told from a wait
  // that ran out even on a loaded machine.
  auto session = HttpSession::makeSystemSession(configuration(10s, 20s));
  const std::string port = std::to_string(service.port());
  struct Row {
    std::string target;
    std::optional<HttpFailure::Kind> failure;  // nullopt: followed to the echo
  };
  const Row rows[] = {
      // Plain http to another host: refused before anything is sent there
      // (this address would otherwise hang until the time-out).
      {.target = "http://192.0.2.1:" + port + "/__test/echo", .failure = HttpFailure::Kind::badURL},
      {.target = "http://localhost:" + port + "/__test/echo", .failure = std::nullopt},
      {.target = "/__test/echo", .failure = std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    const auto started = SteadyClock::now();
    const auto record = sendAndWait(*session, get(url("/__test/redirect?to=" + row.target)));
    if (row.failure) {
      ASSERT_TRUE(record.failure);
      EXPECT_EQ(record.failure->kind, *row.failure) << record.failure->description;
      EXPECT_LT(SteadyClock::now() - started, 5s);
    } else {
      ASSERT_FALSE(record.failure) << record.failure->description;
      EXPECT_EQ(record.response->statusCode, 200);
      EXPECT_EQ(service.state().requests.all().back().path, "/__test/echo");
    }
  }
}

TEST_F(CurlHttpSession, EveryRequestGoesOutOncePerSend) {
  const auto part = scratch / "part.bin";
  std::ofstream(part, std::ios::binary) << "0123456789abcdef";
  struct Row {
    HttpMethod method;
    HttpRequest::Body body;
    std::vector<std::string> received;  // after the warm-up GET
    bool fails;
  };
  // The connection dies under the request: the caller hears of it and
  // decides (and counts and logs) whether to send again, a part's file
  // range as much as a completion.
  const Row rows[] = {
      {.method = HttpMethod::post,
       .body = std::string("{}"),
       .received = {"POST /complete"},
       .fails = true},
      {.method = HttpMethod::patch,
       .body = std::string("{}"),
       .received = {"PATCH /complete"},
       .fails = true},
      {.method = HttpMethod::put,
       .body = std::string("{}"),
       .received = {"PUT /complete"},
       .fails = true},
      {.method = HttpMethod::put,
       .body = FileBody{part, 4, 8},
       .received = {"PUT /complete"},
       .fails = true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(httpMethodName(row.method)) + " body " +
                 std::to_string(row.body.index()));
    OneAnswerPerConnectionServer server;
    auto session = HttpSession::makeSystemSession(configuration(2s, 5s));
    ASSERT_FALSE(sendAndWait(*session, get(server.url("/warm"))).failure);
    const auto record =
        sendAndWait(*session, HttpRequest{row.method, server.url("/complete"), {}, row.body});
    auto received = server.received();
    ASSERT_FALSE(received.empty());
    received.erase(received.begin());
    EXPECT_EQ(received, row.received);
    EXPECT_EQ(server.lastBody(), row.body.index() == 1 ? "{}" : "456789ab");
    if (row.fails) {
      ASSERT_TRUE(record.failure);
      EXPECT_EQ(record.failure->kind, HttpFailure::Kind::connectionLost)
          << record.failure->description;
    } else {
      EXPECT_FALSE(record.failure) << record.failure->description;
    }
  }
}

TEST_F(CurlHttpSession, TheRecordKeepsTheRequestAsTheAdapterSentIt) {
  auto session = HttpSession::makeSystemSession(configuration(), [](HttpRequest request) {
    request.headers.set("Accept-Language", "pt_BR");
    return request;
  });
  const auto record = sendAndWait(
      *session, HttpRequest{HttpMethod::post,
                            url("/__test/echo"),
                            {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}},
                            std::string(R"({"a":1})")});
  EXPECT_EQ(record.request.headers.value("Accept-Language"), "pt_BR");
  EXPECT_EQ(std::get<std::string>(record.request.body), R"({"a":1})");
  const auto received = service.state().requests.all().back();
  EXPECT_EQ(received.header("Accept-Language"), "pt_BR");
  EXPECT_EQ(received.header("authorization"), "Bearer t");
  EXPECT_EQ(received.body, R"({"a":1})");
}

}  // namespace
}  // namespace quendix
