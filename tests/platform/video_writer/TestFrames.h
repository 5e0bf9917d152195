#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/media/PixelBuffer.h"

namespace quendix::test {

// An NV12 picture with a diagonal pattern that moves with `phase`, so
// consecutive frames differ and the encoder has real work.
inline std::shared_ptr<PixelBuffer> movingNv12(int width, int height, int phase) {
  std::shared_ptr<PixelBuffer> b = PixelBuffer::make(PixelFormat::nv12VideoRange, width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b->plane(0) + static_cast<std::size_t>(y) * b->stride(0);
    for (int x = 0; x < width; ++x)
      row[x] = static_cast<std::uint8_t>(16 + ((x + y + 4 * phase) % 200));
  }
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* row = b->plane(1) + static_cast<std::size_t>(y) * b->stride(1);
    for (int x = 0; x < width; x += 2) {
      row[x] = static_cast<std::uint8_t>(64 + (x + phase) % 128);
      row[x + 1] = static_cast<std::uint8_t>(64 + (y + phase) % 128);
    }
  }
  return b;
}

// A single-colour NV12 picture (video range values).
inline std::shared_ptr<PixelBuffer> solidNv12(int width, int height, std::uint8_t y,
                                              std::uint8_t cb, std::uint8_t cr) {
  std::shared_ptr<PixelBuffer> b = PixelBuffer::make(PixelFormat::nv12VideoRange, width, height);
  for (int row = 0; row < height; ++row) {
    std::fill_n(b->plane(0) + static_cast<std::size_t>(row) * b->stride(0), width, y);
  }
  for (int row = 0; row < height / 2; ++row) {
    std::uint8_t* p = b->plane(1) + static_cast<std::size_t>(row) * b->stride(1);
    for (int x = 0; x < width; x += 2) {
      p[x] = cb;
      p[x + 1] = cr;
    }
  }
  return b;
}

}  // namespace quendix::test
