#pragma once

// Template definitions of Task.h; include Task.h, not this file.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/BlockingScope.h"
#include "foundation/ClockDeadline.h"
#include "foundation/Task.h"

namespace quendix {

// MARK: - Task

template <typename T>
struct Task<T>::State {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  std::mutex mutex;
  std::condition_variable finishedCv;
  std::stop_source stop;  // the task thread's own; outlives its detach
  bool finished = false;
  std::optional<Stored> result;
  std::exception_ptr error;
  std::vector<std::function<void(const Task&)>> onFinish;
};

template <typename T>
Task<T> Task<T>::detached(Body body) {
  auto state = std::make_shared<State>();
  std::jthread thread([state, body = std::move(body)](std::stop_token stop) mutable {
    std::optional<typename State::Stored> result;
    std::exception_ptr error;
    try {
      if constexpr (std::is_void_v<T>) {
        body(std::move(stop));
        result.emplace();
      } else {
        result.emplace(body(std::move(stop)));
      }
    } catch (...) {
      error = std::current_exception();
    }
    body = nullptr;  // the body's captures die on the task's thread, before waiters wake
    std::vector<std::function<void(const Task&)>> callbacks;
    {
      std::lock_guard lock(state->mutex);
      state->result = std::move(result);
      state->error = error;
      state->finished = true;
      state->finishedCv.notify_all();
      callbacks.swap(state->onFinish);
    }
    Task task(state);
    for (auto& done : callbacks) done(task);
  });
  state->stop = thread.get_stop_source();
  thread.detach();
  return Task(std::move(state));
}

template <typename T>
void Task<T>::cancel() const {
  state_->stop.request_stop();
}

template <typename T>
bool Task<T>::isCancelled() const {
  return state_->stop.stop_requested();
}

template <typename T>
bool Task<T>::isFinished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

template <typename T>
T Task<T>::value() const {
  detail::BlockingScope blocking;
  std::unique_lock lock(state_->mutex);
  state_->finishedCv.wait(lock, [&] { return state_->finished; });
  if (state_->error) std::rethrow_exception(state_->error);
  if constexpr (!std::is_void_v<T>) return *state_->result;
}

template <typename T>
std::exception_ptr Task<T>::wait() const {
  detail::BlockingScope blocking;
  std::unique_lock lock(state_->mutex);
  state_->finishedCv.wait(lock, [&] { return state_->finished; });
  return state_->error;
}

template <typename T>
void Task<T>::onFinish(std::function<void(const Task&)> done) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->finished) {
      state_->onFinish.push_back(std::move(done));
      return;
    }
  }
  done(*this);
}

template <typename T>
bool Task<T>::sleep(Clock::Duration duration, std::stop_token stop) {
  return Clock::current().sleepFor(duration, std::move(stop));
}

// MARK: - Continuation

template <typename T>
struct Continuation<T>::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool resumed = false;
  std::optional<T> value;
  std::exception_ptr error;

  bool resume(std::optional<T> v, std::exception_ptr e) {
    std::lock_guard lock(mutex);
    if (resumed) return false;
    resumed = true;
    value = std::move(v);
    error = std::move(e);
    cv.notify_all();
    return true;
  }

  // Precondition: `mutex` held and `resumed`.
  T outcomeLocked() const {
    if (error) std::rethrow_exception(error);
    return *value;
  }
};

template <typename T>
Continuation<T>::Continuation() : state_(std::make_shared<State>()) {}

template <typename T>
bool Continuation<T>::resume(T value) const {
  return state_->resume(std::move(value), nullptr);
}

template <typename T>
bool Continuation<T>::resume(std::exception_ptr error) const {
  return state_->resume(std::nullopt, std::move(error));
}

template <typename T>
bool Continuation<T>::isResumed() const {
  std::lock_guard lock(state_->mutex);
  return state_->resumed;
}

template <typename T>
T Continuation<T>::await(std::stop_token stop) const {
  auto& s = *state_;
  detail::BlockingScope blocking;
  std::stop_callback onStop(stop, [&s] {
    std::lock_guard lock(s.mutex);
    s.cv.notify_all();
  });
  std::unique_lock lock(s.mutex);
  s.cv.wait(lock, [&] { return s.resumed || stop.stop_requested(); });
  if (!s.resumed) throw CancellationError();
  return s.outcomeLocked();
}

template <typename T>
std::optional<T> Continuation<T>::await(Clock::Duration timeout, std::stop_token stop) const {
  auto& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    if (s.resumed) return s.outcomeLocked();
  }
  detail::BlockingScope blocking;
  detail::ClockDeadline deadline(timeout, [state = state_] {
    std::lock_guard lock(state->mutex);
    state->cv.notify_all();
  });
  std::stop_callback onStop(stop, [&s] {
    std::lock_guard lock(s.mutex);
    s.cv.notify_all();
  });
  std::unique_lock lock(s.mutex);
  s.cv.wait(lock, [&] { return s.resumed || stop.stop_requested() || deadline.expired(); });
  if (s.resumed) return s.outcomeLocked();
  if (stop.stop_requested()) throw CancellationError();
  return std::nullopt;
}

}  // namespace quendix
