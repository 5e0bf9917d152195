#include "platform/media/PixelBufferPool.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <vector>

namespace quendix {

struct PixelBufferPool::State {
  PixelFormat format;
  int width;
  int height;
  std::size_t capacity;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<PixelBuffer>> free;  // guarded by mutex
  std::size_t created = 0;                         // guarded by mutex
  std::size_t inUse = 0;                           // guarded by mutex
  // The window of acquires that decides what is kept: how many have run,
  // and the fewest buffers any of them left idle.
  std::size_t acquires = 0;           // guarded by mutex
  std::size_t fewestIdle = SIZE_MAX;  // guarded by mutex
};

std::size_t PixelBufferPool::idleWindow(std::size_t capacity) {
  return std::max<std::size_t>(4 * capacity, 64);
}

PixelBufferPool::PixelBufferPool(PixelFormat format, int width, int height, std::size_t capacity)
    : state_(std::make_shared<State>()) {
  state_->format = format;
  state_->width = width;
  state_->height = height;
  state_->capacity = capacity;
}

PixelBufferPool::~PixelBufferPool() = default;

std::shared_ptr<PixelBuffer> PixelBufferPool::acquire() {
  std::unique_ptr<PixelBuffer> buffer;
  std::vector<std::unique_ptr<PixelBuffer>> unneeded;  // freed outside the lock
  {
    std::lock_guard lock(state_->mutex);
    const std::size_t idle = state_->free.empty() ? 0 : state_->free.size() - 1;
    state_->fewestIdle = std::min(state_->fewestIdle, idle);
    if (++state_->acquires >= idleWindow(state_->capacity)) {
      // The oldest idle buffers go: the newest are the ones in reuse.
      const auto spare = static_cast<std::ptrdiff_t>(state_->fewestIdle);
      unneeded.assign(std::make_move_iterator(state_->free.begin()),
                      std::make_move_iterator(state_->free.begin() + spare));
      state_->free.erase(state_->free.begin(), state_->free.begin() + spare);
      state_->created -= unneeded.size();
      state_->acquires = 0;
      state_->fewestIdle = SIZE_MAX;
    }
    if (!state_->free.empty()) {
      buffer = std::move(state_->free.back());
      state_->free.pop_back();
    } else if (state_->created >= state_->capacity) {
      return nullptr;
    } else {
      ++state_->created;
    }
    ++state_->inUse;
  }
  if (!buffer) {
    buffer = PixelBuffer::make(state_->format, state_->width, state_->height);
    if (!buffer) {
      std::lock_guard lock(state_->mutex);
      --state_->created;
      --state_->inUse;
      return nullptr;
    }
  }
  // A buffer that outlives the pool is freed instead of returned.
  std::weak_ptr<State> weak = state_;
  return std::shared_ptr<PixelBuffer>(buffer.release(), [weak](PixelBuffer* b) {
    std::unique_ptr<PixelBuffer> owned(b);
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      --state->inUse;
      state->free.push_back(std::move(owned));
    }
  });
}

std::size_t PixelBufferPool::inUse() const {
  std::lock_guard lock(state_->mutex);
  return state_->inUse;
}

std::size_t PixelBufferPool::held() const {
  std::lock_guard lock(state_->mutex);
  return state_->created;
}

PixelFormat PixelBufferPool::format() const {
  return state_->format;
}
int PixelBufferPool::width() const {
  return state_->width;
}
int PixelBufferPool::height() const {
  return state_->height;
}

}  // namespace quendix
