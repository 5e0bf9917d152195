#include "platform/media/PixelBufferPool.h"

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
};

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
  {
    std::lock_guard lock(state_->mutex);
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
