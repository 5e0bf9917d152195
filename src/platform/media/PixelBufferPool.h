#pragma once

#include <cstddef>
#include <memory>

#include "platform/media/PixelBuffer.h"

namespace quendix {

// A bounded set of equal pixel buffers that are reused instead of allocated
// per frame (a 1080p frame is 3 MB; allocating one per frame costs page
// faults on every frame).
//
// `acquire` hands out a buffer nobody holds any more, or makes a new one
// while fewer than `capacity` exist; with all of them in use it returns null
// and the caller skips the frame. That bound is what keeps a slow consumer
// from piling up frames. Buffers go back to the pool when their last
// holder drops them, on that holder's thread; a buffer may outlive the pool.
//
// The pool keeps only what is needed: buffers that stayed idle through
// every acquire of the last `idleWindow(capacity)` acquires are freed by
// the acquire that ends the window. A slow consumer's backlog (up to
// `capacity` frames of several megabytes) would otherwise stay for the rest
// of the recording, long after the consumer caught up.
// Thread-safe.
class PixelBufferPool {
 public:
  PixelBufferPool(PixelFormat format, int width, int height, std::size_t capacity);
  ~PixelBufferPool();
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

  // A writable buffer, or null when `capacity` buffers are in use.
  std::shared_ptr<PixelBuffer> acquire();
  // Buffers handed out and not yet returned.
  std::size_t inUse() const;
  // Buffers that exist: in use, and idle in the pool.
  std::size_t held() const;

  // Acquires long enough to show what a steady consumer needs: a few
  // rounds through a full pool.
  static std::size_t idleWindow(std::size_t capacity);

  PixelFormat format() const;
  int width() const;
  int height() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
