#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "foundation/Clock.h"
#include "foundation/Error.h"

namespace quendix {

// Thrown by `checkCancellation` and by operations that end because their
// task was cancelled.
class CancellationError : public Error {
 public:
  CancellationError();
};

// An "asynchronous" operation of the system: a function that runs on a task
// thread of its own, can be cancelled through its stop token, and hands
// back a value or an exception. Dropping the handle does not cancel the
// work (it is detached); call `cancel` for that.
//
//   auto task = Task<int>::detached([](std::stop_token stop) {
//     if (!Task<>::sleep(std::chrono::seconds(5), stop)) throw CancellationError();
//     return 42;
//   });
//   int v = task.value();   // blocks; rethrows the task's exception
//
// Thread-safe. `value` must not be called on the main thread of the program
// (the main thread never blocks); tests may. A task's thread is a
// std::jthread that is detached at once: the handle and the thread share the
// task's state, so either may go first.
template <typename T = void>
class Task {
 public:
  using Body = std::function<T(std::stop_token)>;

  static Task detached(Body body);

  void cancel() const;
  bool isCancelled() const;
  bool isFinished() const;
  // Waits for the result; rethrows the body's exception.
  T value() const;
  // Waits for the body to end; hands back its exception, if any, instead of
  // throwing it, for callers that only need the task gone.
  std::exception_ptr wait() const;
  // Calls `done` (on the task's thread, or at once when finished) with the
  // outcome; use it to hop back: `task.onFinish([](auto) { main.async(...); })`.
  void onFinish(std::function<void(const Task&)> done) const;

  // Sleeps on `Clock::current()`; returns false, at once, when `stop` is
  // requested first.
  static bool sleep(Clock::Duration duration, std::stop_token stop);

 private:
  struct State;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Throws CancellationError when `stop` has been requested.
void checkCancellation(const std::stop_token& stop);

// A set of child tasks that can be waited for and cancelled together. Each
// child runs on a task thread of its own and gets its own stop token.
// `cancelAll` is final: children added afterwards start cancelled.
// Destroying the group cancels and waits for its children. Thread-safe.
class TaskGroup {
 public:
  TaskGroup();
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void add(std::function<void(std::stop_token)> body);
  // Waits until every child added so far has finished; rethrows the first
  // exception a child threw (other than CancellationError), once.
  void waitForAll();
  void cancelAll();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A one-shot continuation: the bridge from a callback API to a waiting task.
// The first `resume` wins; later ones are ignored and return false, so a
// callback that may fire twice (or race a time-out) can never resume twice.
// Copies share one state. `await` hands back a copy of the value. Thread-safe.
//
//   Continuation<bool> done;
//   api.start([done](bool ok) mutable { done.resume(ok); });
//   bool ok = done.await(stop);
template <typename T>
class Continuation {
 public:
  Continuation();

  bool resume(T value) const;
  bool resume(std::exception_ptr error) const;
  bool isResumed() const;
  // Waits for the outcome; throws CancellationError when `stop` is requested
  // first, or the exception it was resumed with.
  T await(std::stop_token stop = {}) const;
  // Like await, giving up after `timeout` on Clock::current() with nullopt.
  std::optional<T> await(Clock::Duration timeout, std::stop_token stop = {}) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix

#include "foundation/Task-inl.h"
