#include "platform/http/fake/FakeHttpSession.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "foundation/DispatchQueue.h"

namespace quendix {

struct FakeHttpSession::State {
  std::mutex mutex;
  std::condition_variable changed;
  Responder responder;
  std::vector<HttpRequest> sent;
  std::deque<std::shared_ptr<Pending>> pending;

  void finish(const std::shared_ptr<Pending>& pending, const Reply& reply);
};

struct FakeHttpSession::Pending : HttpTaskHandle::Target,
                                  std::enable_shared_from_this<FakeHttpSession::Pending> {
  std::weak_ptr<State> state;
  HttpRequest request;
  HttpCompletion completion;
  DispatchQueue* queue = nullptr;
  bool done = false;  // guarded by the state's mutex

  void cancel() override {
    if (auto s = state.lock())
      s->finish(shared_from_this(), Reply::failed(HttpFailure::Kind::cancelled));
  }
};

void FakeHttpSession::State::finish(const std::shared_ptr<Pending>& p, const Reply& answer) {
  HttpCompletion completion;
  {
    std::lock_guard lock(mutex);
    if (p->done) return;
    p->done = true;
    pending.erase(std::remove(pending.begin(), pending.end(), p), pending.end());
    completion = std::move(p->completion);
  }
  changed.notify_all();
  HttpResponseRecord record{p->request, answer.response, answer.body, answer.failure};
  p->queue->async([completion = std::move(completion), record = std::move(record)]() mutable {
    completion(std::move(record));
  });
}

FakeHttpSession::Reply FakeHttpSession::Reply::status(int code, std::string body,
                                                      HttpHeaders headers) {
  Reply reply;
  reply.response = HttpResponse{code, std::move(headers), {}};
  if (!body.empty()) reply.body = std::move(body);
  return reply;
}

FakeHttpSession::Reply FakeHttpSession::Reply::failed(HttpFailure::Kind kind) {
  Reply reply;
  reply.failure = HttpFailure::make(kind);
  return reply;
}

FakeHttpSession::FakeHttpSession(HttpSessionConfiguration configuration, HttpRequestAdapter adapter)
    : HttpSession(std::move(configuration), std::move(adapter)),
      state_(std::make_shared<State>()) {}

FakeHttpSession::~FakeHttpSession() {
  std::deque<std::shared_ptr<Pending>> left;
  {
    std::lock_guard lock(state_->mutex);
    left = state_->pending;
  }
  for (auto& p : left) state_->finish(p, Reply::failed(HttpFailure::Kind::cancelled));
}

void FakeHttpSession::setResponder(Responder responder) {
  std::lock_guard lock(state_->mutex);
  state_->responder = std::move(responder);
}

HttpTaskHandle FakeHttpSession::start(HttpRequest request, HttpCompletion completion,
                                      HttpProgress /*progress*/, DispatchQueue& queue) {
  auto pending = std::make_shared<Pending>();
  pending->state = state_;
  pending->request = request;
  pending->completion = std::move(completion);
  pending->queue = &queue;

  Responder responder;
  {
    std::lock_guard lock(state_->mutex);
    state_->sent.push_back(request);
    state_->pending.push_back(pending);
    responder = state_->responder;
  }
  state_->changed.notify_all();
  if (responder) {
    if (auto answer = responder(request)) state_->finish(pending, *answer);
  }
  return HttpTaskHandle(pending);
}

bool FakeHttpSession::reply(const Reply& answer, std::size_t index) {
  std::shared_ptr<Pending> pending;
  {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->pending.size()) return false;
    pending = state_->pending[index];
  }
  state_->finish(pending, answer);
  return true;
}

std::vector<HttpRequest> FakeHttpSession::sentRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->sent;
}

std::size_t FakeHttpSession::sentCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->sent.size();
}

std::size_t FakeHttpSession::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->pending.size();
}

bool FakeHttpSession::waitForSent(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] { return state_->sent.size() >= count; });
}

bool FakeHttpSession::waitForPending(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] { return state_->pending.size() >= count; });
}

}  // namespace quendix
