#include <gtest/gtest.h>

#include <vector>

#include "platform/screen_capture/linux/FrameConverter.h"

namespace quendix {
namespace {

TEST(FrameConverterTest, ScreenColoursBecomeVideoRangeBt709) {
  struct Case {
    const char* name;
    std::uint32_t bgrx;  // as the X server stores a pixel: 0x00RRGGBB, little-endian
    int y, cb, cr;
  };
  const Case cases[] = {
      {"black", 0x000000, 16, 128, 128}, {"white", 0xffffff, 235, 128, 128},
      {"red", 0xff0000, 63, 102, 240},   {"green", 0x00ff00, 173, 42, 26},
      {"blue", 0x0000ff, 32, 240, 118},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = 64, h = 32;
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(w) * h, c.bgrx);
    auto out = PixelBuffer::make(PixelFormat::nv12VideoRange, w, h);
    x11::FrameConverter converter(w, h, w, h, PixelFormat::nv12VideoRange);
    ASSERT_TRUE(converter.isValid());
    converter.convert(reinterpret_cast<const std::uint8_t*>(screen.data()), w * 4, *out);
    EXPECT_NEAR(out->plane(0)[5 * out->stride(0) + 7], c.y, 2);
    EXPECT_NEAR(out->plane(1)[2 * out->stride(1) + 6], c.cb, 2);
    EXPECT_NEAR(out->plane(1)[2 * out->stride(1) + 7], c.cr, 2);
  }
}

TEST(FrameConverterTest, ScalesToTheOutputSize) {
  std::vector<std::uint32_t> screen(200 * 100, 0xffffff);
  auto out = PixelBuffer::make(PixelFormat::nv12VideoRange, 100, 50);
  x11::FrameConverter converter(200, 100, 100, 50, PixelFormat::nv12VideoRange);
  converter.convert(reinterpret_cast<const std::uint8_t*>(screen.data()), 800, *out);
  EXPECT_NEAR(out->plane(0)[49 * out->stride(0) + 99], 235, 2);
}

}  // namespace
}  // namespace quendix
