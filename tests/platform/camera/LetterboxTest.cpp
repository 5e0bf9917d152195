#include <gtest/gtest.h>

#include <cstring>

#include "platform/camera/DeviceCaptureSession.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

std::shared_ptr<PixelBuffer> filled(int w, int h, std::uint8_t luma) {
  std::shared_ptr<PixelBuffer> p = PixelBuffer::make(PixelFormat::nv12VideoRange, w, h);
  std::memset(p->plane(0), luma, static_cast<std::size_t>(p->stride(0)) * p->planeHeight(0));
  std::memset(p->plane(1), 128, static_cast<std::size_t>(p->stride(1)) * p->planeHeight(1));
  return p;
}

TEST(LetterboxTest, LandscapePictureSitsCentredBetweenBlackBars) {
  const auto landscape = filled(2532, 1170, 235);
  const auto out = letterboxNv12(*landscape, PixelBuffer::make(PixelFormat::nv12VideoRange, 1170, 2532));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->width(), 1170);
  ASSERT_EQ(out->height(), 2532);
  auto luma = [&](int x, int y) { return out->plane(0)[static_cast<std::ptrdiff_t>(y) * out->stride(0) + x]; };
  // 2532x1170 scaled into width 1170 is 1170x540, centred vertically.
  EXPECT_EQ(luma(585, 0), 16);
  EXPECT_EQ(luma(585, 2531), 16);
  EXPECT_EQ(luma(585, 1266), 235);
  EXPECT_EQ(luma(0, 1266), 235);
  EXPECT_EQ(out->plane(1)[0], 128);
}

TEST(LetterboxTest, RefusesWhatItCannotConvert) {
  const auto bgra = PixelBuffer::make(PixelFormat::bgra, 64, 64);
  EXPECT_FALSE(letterboxNv12(*bgra, PixelBuffer::make(PixelFormat::nv12VideoRange, 32, 32)));
  EXPECT_FALSE(letterboxNv12(*filled(64, 64, 16), nullptr));
}

}  // namespace
}  // namespace quendix
