#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace quendix {

// A single-producer, single-consumer byte queue between a capture thread
// and an encoder thread. `push` never blocks and never allocates: it copies
// into a fixed ring and posts a semaphore (lock-free, safe on a real-time
// thread); `waitForData` sleeps on that semaphore.
//
// Threads: `push` from one producer thread, `pop` and `waitForData` from one
// consumer thread; `wake` from anywhere.
class PcmQueue {
 public:
  explicit PcmQueue(std::size_t capacityBytes);
  ~PcmQueue();
  PcmQueue(const PcmQueue&) = delete;
  PcmQueue& operator=(const PcmQueue&) = delete;

  // Copies `size` bytes in whole, or nothing when they do not fit.
  bool push(const void* data, std::size_t size);
  // Moves up to `maxBytes` queued bytes into `out`; how many.
  std::size_t pop(void* out, std::size_t maxBytes);
  // Sleeps until a push or a `wake` since the last return.
  void waitForData();
  void wake();
  std::size_t capacity() const { return capacity_; }

 private:
  const std::size_t capacity_;
  std::unique_ptr<std::byte[]> buffer_;
  // Running totals; the difference is what is queued.
  alignas(64) std::atomic<std::size_t> written_{0};
  alignas(64) std::atomic<std::size_t> read_{0};
  sem_t available_;
};

}  // namespace quendix
