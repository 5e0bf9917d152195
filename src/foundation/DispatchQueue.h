#pragma once

#include <chrono>
#include <cstddef>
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

  // Submits `block` and returns at once. A block of `async` must not throw:
  // an exception that escapes it ends the program with a message naming
  // the queue.
  void async(std::function<void()> block);
  // Submits `block` and waits for it to finish; rethrows its exception.
  // The block sees the queues the caller serves as current (see above).
  // Precondition: not called from a block of this serial queue (use
  // `performOn`, which runs inline there); such a call would deadlock, so it
  // ends the program with a message instead.
  void sync(const std::function<void()>& block);
  // Submits `block` once `delay` has passed on `Clock::current()` (at once
  // when `delay` is zero or less). The queue stays alive until then.
  void asyncAfter(Clock::Duration delay, std::function<void()> block);

  // Barrier blocks of a concurrent queue; on a serial queue they behave
  // like `async` and `sync`. Precondition of `syncBarrier`: not called from
  // a block of this queue (the barrier would wait for the caller).
  void asyncBarrier(std::function<void()> block);
  void syncBarrier(const std::function<void()>& block);

  // A function that submits blocks to this queue with `async` and keeps the
  // queue alive while it exists; for kit types (groups, timers) that post
  // to a queue later, when the caller's handle may be gone.
  std::function<void(std::function<void()>)> asyncHandle() const;

  // True when the calling thread is running a block of this queue, or waits
  // in `sync` from one, or runs a block that such a waiting thread handed to
  // another queue through `sync`. For the main queue, also true anywhere on
  // the main thread.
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
  friend class MainLoop;
  struct Impl;

  explicit DispatchQueue(std::shared_ptr<Impl> impl);

  void submit(std::function<void()> block, bool barrier);
  void submitAndWait(const std::function<void()>& block, bool barrier);
  // For MainLoop: makes the calling thread the main thread; runs one main
  // block, waiting for one until `waitUntil` (real time). Returns whether
  // one ran.
  static void becomeMainThread();
  static bool runNextMainBlock(std::chrono::steady_clock::time_point waitUntil);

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
  // Named const lvalues, so that the call picks the non-template overload
  // above instead of this template again.
  if constexpr (std::is_void_v<R>) {
    const std::function<void()> run(std::forward<F>(block));
    performOn(queue, run);
  } else {
    std::optional<R> result;
    const std::function<void()> run([&] { result.emplace(block()); });
    performOn(queue, run);
    return std::move(*result);
  }
}

// Debug check of queue affinity; compiled away in release builds. When the
// caller is not on `queue` it prints which function broke the rule and the
// queue's label, then aborts.
//
//   void PendingUploads::add(Upload u) {
//     QUENDIX_DCHECK_ON_QUEUE(queue_);
//     ...
//   }
#ifndef NDEBUG
#define QUENDIX_DCHECK_ON_QUEUE(queue) ::quendix::detail::checkOnQueue((queue), __func__)
#else
#define QUENDIX_DCHECK_ON_QUEUE(queue) ((void)0)
#endif

namespace detail {
void checkOnQueue(const DispatchQueue& queue, const char* function);
}

}  // namespace quendix
