#include <gtest/gtest.h>

#include <vector>

#include "platform/media/PixelBufferPool.h"

namespace quendix {
namespace {

TEST(PixelBufferPoolTest, HandsOutAtMostCapacityAndReusesReturnedMemory) {
  PixelBufferPool pool(PixelFormat::nv12VideoRange, 64, 32, 3);
  std::vector<std::shared_ptr<PixelBuffer>> held;
  for (int i = 0; i < 3; ++i) held.push_back(pool.acquire());
  for (const auto& b : held) ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool.acquire(), nullptr) << "a fourth buffer while three are held";
  EXPECT_EQ(pool.inUse(), 3u);

  const std::uint8_t* memory = held[1]->plane(0);
  held.erase(held.begin() + 1);
  auto again = pool.acquire();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->plane(0), memory) << "the returned buffer is reused, not reallocated";
  EXPECT_EQ(again->width(), 64);
  EXPECT_EQ(again->planeCount(), 2);
  EXPECT_EQ(again->planeHeight(1), 16);
}

// After a backlog of six, a consumer that holds `steady` buffers at a time:
// within two windows of acquires the pool holds no more than that, and it
// never frees a buffer the consumer still goes on to use.
TEST(PixelBufferPoolTest, FreesWhatABacklogLeftOnceAWindowOfAcquiresDidWithoutIt) {
  for (const std::size_t steady : {1u, 3u}) {
    SCOPED_TRACE(steady);
    PixelBufferPool pool(PixelFormat::nv12VideoRange, 64, 32, 8);
    {
      std::vector<std::shared_ptr<PixelBuffer>> backlog;
      for (int i = 0; i < 6; ++i) backlog.push_back(pool.acquire());
    }
    EXPECT_EQ(pool.held(), 6u) << "a backlog just drained is not freed at once";
    std::size_t acquires = 0;
    while (acquires < 2 * PixelBufferPool::idleWindow(8)) {
      std::vector<std::shared_ptr<PixelBuffer>> round;
      for (std::size_t i = 0; i < steady; ++i, ++acquires) round.push_back(pool.acquire());
      for (const auto& b : round) ASSERT_NE(b, nullptr);
    }
    EXPECT_EQ(pool.held(), steady);
    std::vector<std::shared_ptr<PixelBuffer>> burst;
    for (int i = 0; i < 8; ++i) burst.push_back(pool.acquire());
    for (const auto& b : burst)
      EXPECT_NE(b, nullptr) << "a new backlog still has the whole capacity";
  }
}

TEST(PixelBufferPoolTest, ABufferMayOutliveItsPool) {
  std::shared_ptr<PixelBuffer> survivor;
  {
    PixelBufferPool pool(PixelFormat::bgra, 8, 8, 1);
    survivor = pool.acquire();
  }
  ASSERT_NE(survivor, nullptr);
  survivor->plane(0)[0] = 1;  // still valid memory (ASan would object otherwise)
  survivor.reset();
}

TEST(PixelBufferPoolTest, RefusesSizesThePixelFormatCannotHold) {
  EXPECT_EQ(PixelBuffer::make(PixelFormat::nv12VideoRange, 3, 2), nullptr);
  EXPECT_EQ(PixelBuffer::make(PixelFormat::bgra, 0, 2), nullptr);
  EXPECT_NE(PixelBuffer::make(PixelFormat::bgra, 3, 3), nullptr);
}

}  // namespace
}  // namespace quendix
