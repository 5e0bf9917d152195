#include "HeapHighWater.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace quendix::bench {
namespace {

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> highWater{0};

void* allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  const std::size_t now = inUse.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t seen = highWater.load(std::memory_order_relaxed);
  while (now > seen && !highWater.compare_exchange_weak(seen, now)) {
  }
  return block;
}

void release(void* block) {
  if (!block) return;
  inUse.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

std::size_t heapBytesInUse() {
  return inUse.load();
}
std::size_t heapHighWater() {
  return highWater.load();
}
void resetHeapHighWater() {
  highWater.store(inUse.load());
}

}  // namespace quendix::bench

void* operator new(std::size_t size) {
  return quendix::bench::allocate(size);
}
void* operator new[](std::size_t size) {
  return quendix::bench::allocate(size);
}
void operator delete(void* block) noexcept {
  quendix::bench::release(block);
}
void operator delete[](void* block) noexcept {
  quendix::bench::release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  quendix::bench::release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  quendix::bench::release(block);
}
