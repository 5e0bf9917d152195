#include "platform/audio/linux/PcmQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quendix {

PcmQueue::PcmQueue(std::size_t capacityBytes)
    : capacity_(capacityBytes), buffer_(std::make_unique<std::byte[]>(capacityBytes)) {
  sem_init(&available_, 0, 0);
}

PcmQueue::~PcmQueue() { sem_destroy(&available_); }

bool PcmQueue::push(const void* data, std::size_t size) {
  const std::size_t written = written_.load(std::memory_order_relaxed);
  const std::size_t read = read_.load(std::memory_order_acquire);
  if (size > capacity_ - (written - read)) return false;
  const std::size_t at = written % capacity_;
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(buffer_.get() + at, data, first);
  std::memcpy(buffer_.get(), static_cast<const std::byte*>(data) + first, size - first);
  written_.store(written + size, std::memory_order_release);
  sem_post(&available_);
  return true;
}

std::size_t PcmQueue::pop(void* out, std::size_t maxBytes) {
  const std::size_t read = read_.load(std::memory_order_relaxed);
  const std::size_t written = written_.load(std::memory_order_acquire);
  const std::size_t size = std::min(maxBytes, written - read);
  const std::size_t at = read % capacity_;
  const std::size_t first = std::min(size, capacity_ - at);
  std::memcpy(out, buffer_.get() + at, first);
  std::memcpy(static_cast<std::byte*>(out) + first, buffer_.get(), size - first);
  read_.store(read + size, std::memory_order_release);
  return size;
}

void PcmQueue::waitForData() {
  while (sem_wait(&available_) != 0 && errno == EINTR) {
  }
}

void PcmQueue::wake() { sem_post(&available_); }

}  // namespace quendix
