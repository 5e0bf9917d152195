#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "platform/http/HttpSession.h"

namespace quendix::test {

// What reached the far end of a session.
struct ArrivedRequest {
  std::string method;
  std::string path;
  HttpHeaders headers;
  std::string body;
};

// A session backend together with the far end it talks to, which the
// contract scripts: the fake session and its responder, or the libcurl
// session and the local service.
class HttpSessionHarness {
 public:
  virtual ~HttpSessionHarness() = default;
  virtual std::unique_ptr<HttpSession> makeSession(HttpRequestAdapter adapter) = 0;
  // An address the far end answers; `path` starts with "/".
  virtual std::string url(const std::string& path) const = 0;
  // Requests to `path` are answered with `status` and `body`.
  virtual void answer(const std::string& path, int status, const std::string& body) = 0;
  // Requests to `path` get no answer for longer than any test waits.
  virtual void stall(const std::string& path) = 0;
  virtual std::vector<ArrivedRequest> arrived() const = 0;
};

struct HttpSessionBackend {
  std::string name;
  std::function<std::unique_ptr<HttpSessionHarness>()> make;
};

inline std::ostream& operator<<(std::ostream& out, const HttpSessionBackend& backend) {
  return out << backend.name;
}

// The behaviour `HttpSession` promises, run over each backend.
class HttpSessionContract : public ::testing::TestWithParam<HttpSessionBackend> {
 protected:
  void SetUp() override { harness_ = GetParam().make(); }

  struct Outcome {
    std::atomic<int> calls{0};
    std::optional<HttpResponseRecord> record;  // the first call's
    bool onExpectedQueue = false;
  };

  // Sends `request` and counts the completions, noting whether the first
  // ran on `queue` (the main queue when null).
  std::shared_ptr<Outcome> send(HttpSession& session, HttpRequest request,
                                DispatchQueue* queue = nullptr) {
    auto outcome = std::make_shared<Outcome>();
    HttpSendOptions options;
    options.completionQueue = queue;
    DispatchQueue& expected = queue ? *queue : DispatchQueue::main();
    session.send(
        std::move(request),
        [outcome, &expected](HttpResponseRecord record) {
          if (outcome->calls++ == 0) {
            outcome->onExpectedQueue = expected.isCurrent();
            outcome->record = std::move(record);
          }
        },
        std::move(options));
    return outcome;
  }

  HttpRequest get(const std::string& path) const {
    return HttpRequest{HttpMethod::get, harness_->url(path), {}, {}};
  }

  bool waitFor(const std::shared_ptr<Outcome>& outcome) {
    return loop_.runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(20));
  }

  bool waitForArrivals(std::size_t count) {
    return loop_.runUntil([&] { return harness_->arrived().size() >= count; },
                          std::chrono::seconds(20));
  }

  std::unique_ptr<HttpSessionHarness> harness_;
  MainLoop loop_;
};

TEST_P(HttpSessionContract, CompletesOnceOnTheMainQueueOrTheNamedOne) {
  auto session = harness_->makeSession({});
  harness_->answer("/contract/queue", 200, "ok");
  DispatchQueue named("test.http-contract");
  auto onMain = send(*session, get("/contract/queue"));
  auto onNamed = send(*session, get("/contract/queue"), &named);
  ASSERT_TRUE(waitFor(onMain));
  ASSERT_TRUE(loop_.runUntil([&] { return onNamed->calls > 0; }, std::chrono::seconds(20)));
  named.sync([] {});
  loop_.runPending();
  for (const auto& outcome : {onMain, onNamed}) {
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onExpectedQueue);
    ASSERT_TRUE(outcome->record->response);
    EXPECT_EQ(outcome->record->response->statusCode, 200);
  }
}

TEST_P(HttpSessionContract, TheRecordHoldsTheRequestAsTheAdapterMadeIt) {
  auto session = harness_->makeSession([](HttpRequest request) {
    request.headers.set("Accept-Language", "pt_BR");
    return request;
  });
  harness_->answer("/contract/adapted", 201, "{}");
  HttpRequest request{HttpMethod::post,
                      harness_->url("/contract/adapted"),
                      {{"Content-Type", "application/json"}},
                      std::string(R"({"a":1})")};
  auto outcome = send(*session, request);
  ASSERT_TRUE(waitFor(outcome));
  request.headers.set("Accept-Language", "pt_BR");
  EXPECT_EQ(outcome->record->request, request);
  const auto arrived = harness_->arrived();
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].method, "POST");
  EXPECT_EQ(arrived[0].path, "/contract/adapted");
  EXPECT_EQ(arrived[0].headers.value("accept-language"), "pt_BR");
  EXPECT_EQ(arrived[0].body, R"({"a":1})");
}

TEST_P(HttpSessionContract, AnErrorStatusIsAnAnswerNotAFailure) {
  auto session = harness_->makeSession({});
  struct Row {
    int status;
    std::string body;
  };
  for (const Row& row : {Row{200, "fine"}, Row{404, R"({"message":"gone"})"}, Row{500, "broken"},
                         Row{503, "later"}}) {
    SCOPED_TRACE(row.status);
    const std::string path = "/contract/status-" + std::to_string(row.status);
    harness_->answer(path, row.status, row.body);
    auto outcome = send(*session, get(path));
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_FALSE(outcome->record->failure);
    ASSERT_TRUE(outcome->record->response);
    EXPECT_EQ(outcome->record->response->statusCode, row.status);
    EXPECT_EQ(outcome->record->body, row.body);
  }
}

TEST_P(HttpSessionContract, ACancelledRequestCompletesOnceAsCancelled) {
  auto session = harness_->makeSession({});
  harness_->stall("/contract/stalled");
  DispatchQueue named("test.http-contract");
  auto outcome = std::make_shared<Outcome>();
  HttpSendOptions options;
  options.completionQueue = &named;
  auto task = session->send(
      get("/contract/stalled"),
      [outcome](HttpResponseRecord record) {
        if (outcome->calls++ == 0) outcome->record = std::move(record);
      },
      options);
  task.cancel();
  task.cancel();
  ASSERT_TRUE(loop_.runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(20)));
  task.cancel();
  named.sync([] {});
  EXPECT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->record->failure);
  EXPECT_EQ(outcome->record->failure->kind, HttpFailure::Kind::cancelled);
}

TEST_P(HttpSessionContract, DestroyingTheSessionCompletesWhatIsInFlightAsCancelled) {
  auto session = harness_->makeSession({});
  harness_->stall("/contract/stalled");
  std::vector<std::shared_ptr<Outcome>> outcomes;
  for (int i = 0; i < 3; ++i) outcomes.push_back(send(*session, get("/contract/stalled")));
  ASSERT_TRUE(waitForArrivals(3));
  session.reset();
  ASSERT_TRUE(loop_.runUntil(
      [&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->calls > 0; });
      },
      std::chrono::seconds(20)));
  loop_.runPending();
  for (const auto& outcome : outcomes) {
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->record->failure);
    EXPECT_EQ(outcome->record->failure->kind, HttpFailure::Kind::cancelled);
  }
}

}  // namespace quendix::test
