#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/Clock.h"

namespace quendix {

// A labelled queue of blocks.
//
// Guarantees of a serial queue:
//  - blocks run in FIFO order, one at a time;
//  - the writes of a block are visible to the next block;
//  - `sync` from a block of queue A onto queue B, and from B back onto A
//    through `performOn`, does not deadlock: the queues a thread is serving
//    (including those it waits on through `sync`) count as current.
// Guarantees of a concurrent queue:
//  - blocks start in FIFO order and may run at the same time;
//  - a barrier block waits for every block submitted before it, runs alone,
//    and blocks submitted after it start only once it has finished;
//  - a block that waits (sync, semaphore, sleep) never keeps another block
//    from starting: the queue adds a thread.
// Not guaranteed: a fixed thread for a queue, or any order across queues.
//
// The main queue runs on the thread that drives it: in the program Qt's
// event loop (through `setMainQueueWakeHook` and `drainMainQueue`), in tests
// and tools a `MainLoop` that the caller pumps.
//
// Lifetime: blocks already submitted still run when the last handle to a
// queue goes away; the queue's threads end once it is empty.
class DispatchQueue {
 public:
  enum class Kind { serial, concurrent };

  explicit DispatchQueue(std::string label, Kind kind = Kind::serial);
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const;
  Kind kind() const;

  // Submits `block` and returns at once.
  void async(std::function<void()> block);
  // Submits `block` and waits for it to finish; rethrows its exception.
  // Precondition: not called from a block of this serial queue (use
  // `performOn`, which runs inline there).
  void sync(const std::function<void()>& block);
  // Submits `block` once `delay` has passed on `Clock::current()`.
  void asyncAfter(Clock::Duration delay, std::function<void()> block);

  // Barrier blocks of a concurrent queue; on a serial queue they behave
  // like `async` and `sync`.
  void asyncBarrier(std::function<void()> block);
  void syncBarrier(const std::function<void()>& block);

  // True when the calling thread is running a block of this queue, or waits
  // in `sync` from one.
  bool isCurrent() const;

  // The main thread's queue.
  static DispatchQueue& main();

  // Hook of the outside event loop: called (from any thread) each time the
  // main queue gains work; the loop answers by calling `drainMainQueue` on
  // its thread.
  static void setMainQueueWakeHook(std::function<void()> wake);
  // Runs the main queue's pending blocks on the calling thread, which from
  // then on is the main thread. Returns the number of blocks run.
  static std::size_t drainMainQueue();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Runs `block` at once when the caller already runs on `queue`, else hops
// there with `sync`. The usual way for queue-bound state to be read from
// outside without deadlocking when the caller is already inside.
void performOn(DispatchQueue& queue, const std::function<void()>& block);

// Like `performOn`, returning the block's value.
template <typename F>
auto performOn(DispatchQueue& queue, F&& block) -> decltype(block()) {
  using R = decltype(block());
  if constexpr (std::is_void_v<R>) {
    performOn(queue, std::function<void()>(std::forward<F>(block)));
  } else {
    std::optional<R> result;
    performOn(queue, std::function<void()>([&] { result.emplace(block()); }));
    return std::move(*result);
  }
}

// Debug check of queue affinity; compiled away in release builds.
#ifndef NDEBUG
#define QUENDIX_DCHECK_ON_QUEUE(queue) ::quendix::detail::checkOnQueue((queue), __func__)
#else
#define QUENDIX_DCHECK_ON_QUEUE(queue) ((void)0)
#endif

namespace detail {
void checkOnQueue(const DispatchQueue& queue, const char* function);
}

}  // namespace quendix
