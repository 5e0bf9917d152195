#pragma once

namespace quendix::detail {

// Marks the calling thread as about to block (a `sync`, a semaphore or group
// wait, a sleep, a task's `value`, a continuation's `await`). When the
// thread is running a block of a concurrent queue, the queue stops counting
// it against its width and may start another thread, so a block that waits
// never keeps the blocks queued behind it from starting. Elsewhere it does
// nothing. Scopes nest; only the outermost one counts.
//
// Used by the kit's own waits; code outside src/foundation waits through
// those and never needs it.
class BlockingScope {
 public:
  BlockingScope();
  ~BlockingScope();
  BlockingScope(const BlockingScope&) = delete;
  BlockingScope& operator=(const BlockingScope&) = delete;

 private:
  void* queue_ = nullptr;  // the concurrent queue told about the wait, if any
};

}  // namespace quendix::detail
