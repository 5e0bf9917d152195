#include <gtest/gtest.h>

#include <cstring>

#include "platform/camera/DeviceCaptureSession.h"
#include "platform/camera/Letterbox.h"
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
  EXPECT_FALSE(letterboxNv12(*filled(64, 64, 16), PixelBuffer::make(PixelFormat::bgra, 32, 32)));
  EXPECT_FALSE(letterboxNv12(*filled(64, 64, 16), nullptr));
}

// BT.709 in video range, what the files are tagged with.
struct Ycc {
  double y, cb, cr;
};
Ycc bt709(int r, int g, int b) {
  const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {16 + 219 * luma / 255, 128 + 224 * (b - luma) / (1.8556 * 255),
          128 + 224 * (r - luma) / (1.5748 * 255)};
}

TEST(LetterboxTest, AFourByThreeCameraPictureKeepsItsShapeAndItsColours) {
  struct Colour {
    const char* name;
    int r, g, b;
  };
  const Colour colours[] = {{"saturated green", 0, 200, 0}, {"red", 200, 0, 0},
                            {"blue", 40, 40, 200},          {"grey", 110, 110, 110},
                            {"light grey", 200, 200, 200}};
  Letterbox letterbox;
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.name);
    const auto picture = PixelBuffer::make(PixelFormat::bgra, 640, 480);
    for (int y = 0; y < 480; ++y) {
      std::uint8_t* row = picture->plane(0) + static_cast<std::ptrdiff_t>(y) * picture->stride(0);
      for (int x = 0; x < 640; ++x) {
        row[4 * x] = static_cast<std::uint8_t>(c.b);
        row[4 * x + 1] = static_cast<std::uint8_t>(c.g);
        row[4 * x + 2] = static_cast<std::uint8_t>(c.r);
        row[4 * x + 3] = 255;
      }
    }
    const auto out =
        letterbox.draw(*picture, PixelBuffer::make(PixelFormat::nv12VideoRange, 1280, 720));
    ASSERT_TRUE(out);
    const auto luma = [&](int x, int y) {
      return int(out->plane(0)[static_cast<std::ptrdiff_t>(y) * out->stride(0) + x]);
    };
    const auto chroma = [&](int x, int y, int which) {
      return int(out->plane(1)[static_cast<std::ptrdiff_t>(y / 2) * out->stride(1) + (x & ~1) + which]);
    };
    // 640x480 fills 960x720 of the canvas, between bars of 160 pixels.
    for (const int x : {0, 159, 1120, 1279}) {
      EXPECT_EQ(luma(x, 360), 16) << "bar at " << x;
      EXPECT_EQ(chroma(x, 360, 0), 128) << "bar at " << x;
    }
    const Ycc want = bt709(c.r, c.g, c.b);
    for (const int x : {162, 640, 1117}) {
      EXPECT_NEAR(luma(x, 360), want.y, 1.5) << "picture at " << x;
      EXPECT_NEAR(chroma(x, 360, 0), want.cb, 1.5) << "picture at " << x;
      EXPECT_NEAR(chroma(x, 360, 1), want.cr, 1.5) << "picture at " << x;
    }
    EXPECT_NEAR(luma(640, 0), want.y, 1.5) << "no bars above and below";
  }
}

}  // namespace
}  // namespace quendix
