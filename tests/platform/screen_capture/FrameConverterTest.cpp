#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

// Random screen content against the BT.709 video-range formulas in floating
// point, with chroma the mean of each 2x2 block: off by at most one step.
TEST(FrameConverterTest, MatchesTheExactFormulasOnRandomPictures) {
  const int w = 98, h = 34;  // not a multiple of any vector width
  std::mt19937 random(7);
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(w) * h * 4);
  for (auto& b : screen) b = static_cast<std::uint8_t>(random());
  auto out = PixelBuffer::make(PixelFormat::nv12VideoRange, w, h);
  x11::FrameConverter converter(w, h, w, h, PixelFormat::nv12VideoRange);
  converter.convert(screen.data(), w * 4, *out);
  auto px = [&](int x, int y, int ch) { return double(screen[(y * w + x) * 4 + ch]); };
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double luma =
          16 + (0.2126 * px(x, y, 2) + 0.7152 * px(x, y, 1) + 0.0722 * px(x, y, 0)) * 219.0 / 255;
      worst = std::max(worst, std::abs(out->plane(0)[y * out->stride(0) + x] -
                                       static_cast<int>(std::lround(luma))));
    }
  }
  for (int y = 0; y < h / 2; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      double r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          r += px(2 * x + dx, 2 * y + dy, 2) / 4;
          g += px(2 * x + dx, 2 * y + dy, 1) / 4;
          b += px(2 * x + dx, 2 * y + dy, 0) / 4;
        }
      }
      const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      const double cb = 128 + (b - luma) / 1.8556 * 224.0 / 255;
      const double cr = 128 + (r - luma) / 1.5748 * 224.0 / 255;
      worst = std::max(worst, std::abs(out->plane(1)[y * out->stride(1) + 2 * x] -
                                       static_cast<int>(std::lround(cb))));
      worst = std::max(worst, std::abs(out->plane(1)[y * out->stride(1) + 2 * x + 1] -
                                       static_cast<int>(std::lround(cr))));
    }
  }
  EXPECT_LE(worst, 1);
}

// A part converted on its own gives what a whole conversion gives there,
// widened to even edges, and leaves every other pixel alone.
TEST(FrameConverterTest, APartIsConvertedInPlaceAndNothingElseChanges) {
  const int w = 64, h = 40;
  std::vector<std::uint32_t> before(static_cast<std::size_t>(w) * h, 0x202020);
  std::vector<std::uint32_t> after = before;
  for (int y = 9; y < 20; ++y) {
    for (int x = 5; x < 30; ++x) after[y * w + x] = 0xff8000;
  }
  x11::FrameConverter converter(w, h, w, h, PixelFormat::nv12VideoRange);
  ASSERT_TRUE(converter.convertsParts());
  auto whole = PixelBuffer::make(PixelFormat::nv12VideoRange, w, h);
  converter.convert(reinterpret_cast<const std::uint8_t*>(after.data()), w * 4, *whole);
  auto part = PixelBuffer::make(PixelFormat::nv12VideoRange, w, h);
  converter.convert(reinterpret_cast<const std::uint8_t*>(before.data()), w * 4, *part);
  converter.convertPart(reinterpret_cast<const std::uint8_t*>(after.data()), w * 4, *part, 5, 9, 25,
                        11);
  for (int p = 0; p < 2; ++p) {
    const int rows = p == 0 ? h : h / 2;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(part->plane(p)[y * part->stride(p) + x],
                  whole->plane(p)[y * whole->stride(p) + x])
            << "plane " << p << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quendix
