#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// The picture the stand-in camera streams (V4l2Shim.cpp), for the shim to
// encode and for tests to compare what came out with.
//
// Eight vertical bars of colour in four bands of brightness. A picture read
// at the wrong row pitch moves the bars sideways from row to row; a wrong
// colour range moves every level. The levels stay clear of black and white,
// where a range mistake would clip out of sight. With `circle`, a dark disc
// whose diameter is half the picture's height sits in its middle.
namespace quendix::test::v4l2shim {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

inline constexpr Rgb kCircle{24, 24, 24};

inline Rgb patternAt(int x, int y, int width, int height, bool circle = false) {
  if (circle) {
    const double dx = x + 0.5 - width / 2.0;
    const double dy = y + 0.5 - height / 2.0;
    const double r = height / 4.0;
    if (dx * dx + dy * dy <= r * r) return kCircle;
  }
  static constexpr Rgb kBars[8] = {{200, 200, 200}, {200, 200, 40}, {40, 200, 200},
                                   {40, 200, 40},   {200, 40, 200}, {200, 40, 40},
                                   {40, 40, 200},   {110, 110, 110}};
  static constexpr int kBandPercent[4] = {100, 80, 60, 45};
  const Rgb bar = kBars[std::clamp(x * 8 / width, 0, 7)];
  const int percent = kBandPercent[std::clamp(y * 4 / height, 0, 3)];
  return {bar.r * percent / 100, bar.g * percent / 100, bar.b * percent / 100};
}

// Whether (x, y) lies within `margin` pixels of a bar's or band's edge,
// where chroma subsampling and compression blur the picture.
inline bool nearPatternEdge(int x, int y, int width, int height, int margin) {
  for (int bar = 1; bar < 8; ++bar) {
    if (std::abs(x - bar * width / 8) < margin) return true;
  }
  for (int band = 1; band < 4; ++band) {
    if (std::abs(y - band * height / 4) < margin) return true;
  }
  return false;
}

struct Ycc {
  int y = 0;
  int cb = 0;
  int cr = 0;
};

// BT.601 in video range, as V4L2 drivers hand over YUYV.
inline Ycc videoRangeYcc(Rgb c) {
  const auto round = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  return {round(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255),
          round(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255),
          round(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255)};
}

// BT.601 in full range, as JPEG holds it.
inline Ycc fullRangeYcc(Rgb c) {
  const auto round = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  return {round(0.299 * c.r + 0.587 * c.g + 0.114 * c.b),
          round(128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b),
          round(128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b)};
}

// The time code of QUENDIX_V4L2_SHIM_TIMECODE: the low bits of the buffer's
// timestamp in milliseconds, most significant first, one block each (white
// for 1, black for 0) in a band across the picture's upper half (clear of
// the disc).
inline constexpr int kTimecodeBits = 24;

struct Timecode {
  int left = 0, top = 0, block = 0, height = 0;
  // The middle of the block of `bit`.
  int centre(int bit) const { return left + bit * block + block / 2; }
};

inline Timecode timecodeLayout(int width, int height) {
  const int block = (width / (kTimecodeBits + 2)) & ~1;
  return {block, height / 6, block, height / 10};
}

// The milliseconds a code shows, from the luma in each block's middle.
template <typename LumaOfBit>
long timecodeRead(LumaOfBit lumaOfBit) {
  long millis = 0;
  for (int bit = 0; bit < kTimecodeBits; ++bit)
    millis = millis * 2 + (lumaOfBit(bit) > 128 ? 1 : 0);
  return millis;
}

}  // namespace quendix::test::v4l2shim
