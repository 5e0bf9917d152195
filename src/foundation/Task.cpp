#include "foundation/Task.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace quendix {

CancellationError::CancellationError() : Error("The operation was cancelled.") {}

void checkCancellation(const std::stop_token& stop) {
  if (stop.stop_requested()) throw CancellationError();
}

struct TaskGroup::State {
  std::mutex mutex;
  std::condition_variable allDone;
  std::size_t running = 0;
  bool cancelled = false;  // children added from now on start cancelled
  std::exception_ptr firstError;
  std::vector<Task<void>> children;  // those that may still run
};

TaskGroup::TaskGroup() : state_(std::make_shared<State>()) {}

TaskGroup::~TaskGroup() {
  cancelAll();
  detail::BlockingScope blocking;
  std::unique_lock lock(state_->mutex);
  state_->allDone.wait(lock, [&] { return state_->running == 0; });
}

void TaskGroup::add(std::function<void(std::stop_token)> body) {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->children, [](const Task<void>& t) { return t.isFinished(); });
  ++state_->running;
  auto child = Task<void>::detached([state = state_, body = std::move(body)](std::stop_token stop) {
    // Wait until `add` has cancelled us if the group already is, so the body
    // never sees a live token after cancelAll.
    { std::lock_guard gate(state->mutex); }
    std::exception_ptr error;
    try {
      body(stop);
    } catch (const CancellationError&) {
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(state->mutex);
    if (error && !state->firstError) state->firstError = error;
    if (--state->running == 0) state->allDone.notify_all();
  });
  if (state_->cancelled) child.cancel();
  state_->children.push_back(std::move(child));
}

void TaskGroup::waitForAll() {
  std::exception_ptr error;
  {
    detail::BlockingScope blocking;
    std::unique_lock lock(state_->mutex);
    state_->allDone.wait(lock, [&] { return state_->running == 0; });
    error = std::exchange(state_->firstError, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void TaskGroup::cancelAll() {
  std::lock_guard lock(state_->mutex);
  state_->cancelled = true;
  for (const auto& child : state_->children) child.cancel();
}

}  // namespace quendix
