#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "foundation/DispatchQueue.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "local_service/LocalService.h"
#include "platform/http/HttpSession.h"
#include "platform/http/fake/ScriptedConnectivityMonitor.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using local_service::Fault;
using local_service::LocalService;
using SteadyClock = std::chrono::steady_clock;

// The libcurl session against the local service on loopback, with the
// session's time-outs scaled down from seconds to fractions of one.
class CurlHttpSession : public ::testing::Test {
 protected:
  void SetUp() override { service.start(); }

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
  auto session = HttpSession::makeSystemSession(configuration(500ms, 10s));
  Fault stall;
  stall.path = "/__test/echo";
  stall.delay = 2500ms;
  service.state().faults.add(stall);
  const auto started = SteadyClock::now();
  const auto stalled = sendAndWait(*session, get(url("/__test/echo")));
  ASSERT_TRUE(stalled.failure);
  EXPECT_EQ(stalled.failure->kind, HttpFailure::Kind::timedOut);
  EXPECT_LT(SteadyClock::now() - started, 2500ms) << "gave up only when the server answered";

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
  trickle.trickleBytes = 20;  // 2 s in all, never idle for long
  service.state().faults.add(trickle);

  auto bounded = HttpSession::makeSystemSession(configuration(400ms, 600ms));
  const auto started = SteadyClock::now();
  const auto cut = sendAndWait(*bounded, get(url("/__test/echo")));
  ASSERT_TRUE(cut.failure);
  EXPECT_EQ(cut.failure->kind, HttpFailure::Kind::timedOut);
  EXPECT_LT(SteadyClock::now() - started, 2s);

  // Data that keeps flowing keeps the request time-out from running out.
  auto patient = HttpSession::makeSystemSession(configuration(400ms, 10s));
  const auto whole = sendAndWait(*patient, get(url("/__test/echo")));
  ASSERT_FALSE(whole.failure) << whole.failure->description;
  EXPECT_EQ(whole.body->size(), 20u);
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
    for (const auto& s : all) EXPECT_FALSE(s->record->failure);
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
  const auto record = sendAndWait(
      *session, HttpRequest{HttpMethod::put, url("/__test/echo"), {}, FileBody{scratch / "none"}});
  ASSERT_TRUE(record.failure);
  EXPECT_EQ(record.failure->kind, HttpFailure::Kind::fileUnreadable);
  EXPECT_TRUE(service.state().requests.all().empty());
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
