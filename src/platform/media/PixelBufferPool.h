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

  PixelFormat format() const;
  int width() const;
  int height() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
