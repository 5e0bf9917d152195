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
