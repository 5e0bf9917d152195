#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/http/HttpSession.h"

namespace quendix {

// A session for tests: it sends nothing and answers only when the test says
// so. Every request is recorded as it was sent (after the adapter); pending
// ones wait until `reply` answers them, or a responder set with
// `setResponder` answers them as they arrive. Answers reach the completion
// on the request's completion queue, as on a real session.
//
//   FakeHttpSession session;
//   api.call(...);                                  // sends on `session`
//   ASSERT_TRUE(session.waitForSent(1));
//   session.reply(FakeHttpSession::Reply::status(503));
//   loop.runUntil(...);
//
// Thread-safe.
class FakeHttpSession final : public HttpSession {
 public:
  struct Reply {
    std::optional<HttpResponse> response;
    std::optional<std::string> body;
    std::optional<HttpFailure> failure;

    static Reply status(int code, std::string body = {}, HttpHeaders headers = {});
    static Reply failed(HttpFailure::Kind kind);
  };
  // Returns a reply to answer at once, or nullopt to leave the request
  // pending.
  using Responder = std::function<std::optional<Reply>(const HttpRequest&)>;

  explicit FakeHttpSession(HttpSessionConfiguration configuration = {},
                           HttpRequestAdapter adapter = {});
  ~FakeHttpSession() override;

  void setResponder(Responder responder);

  // Answers the pending request at `index` (0 = the oldest still pending).
  // Returns false when there is no such request.
  bool reply(const Reply& reply, std::size_t index = 0);

  std::vector<HttpRequest> sentRequests() const;
  std::size_t sentCount() const;
  std::size_t pendingCount() const;
  // Waits (real time, a test's safety net) until `count` requests were sent.
  bool waitForSent(std::size_t count,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  bool waitForPending(std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 protected:
  HttpTaskHandle start(HttpRequest request, HttpCompletion completion, HttpProgress progress,
                       DispatchQueue& queue) override;

 private:
  struct Pending;
  struct State;
  // Shared with the pending requests, so a handle cancelled after the
  // session is gone stays harmless.
  std::shared_ptr<State> state_;
};

}  // namespace quendix
