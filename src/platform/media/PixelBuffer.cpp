#include "platform/media/PixelBuffer.h"

#include <cstdlib>
#include <new>

namespace quendix {
namespace {

constexpr int kRowAlignment = 64;
// Scalers' vector code may write a little past the last row of a plane.
constexpr std::size_t kTailSlack = 64;

int aligned(int bytes) {
  return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

}  // namespace

std::unique_ptr<PixelBuffer> PixelBuffer::make(PixelFormat format, int width, int height) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
  std::unique_ptr<PixelBuffer> b(new PixelBuffer());
  b->format_ = format;
  b->width_ = width;
  b->height_ = height;
  switch (format) {
    case PixelFormat::nv12VideoRange:
      if (width % 2 != 0 || height % 2 != 0) return nullptr;
      b->planeCount_ = 2;
      b->stride_[0] = aligned(width);
      b->planeHeight_[0] = height;
      b->stride_[1] = aligned(width);
      b->planeHeight_[1] = height / 2;
      break;
    case PixelFormat::bgra:
      b->planeCount_ = 1;
      b->stride_[0] = aligned(width * 4);
      b->planeHeight_[0] = height;
      break;
    default:
      return nullptr;
  }
  std::size_t offsets[2] = {0, 0};
  std::size_t total = 0;
  for (int p = 0; p < b->planeCount_; ++p) {
    offsets[p] = total;
    total += static_cast<std::size_t>(b->stride_[p]) * b->planeHeight_[p];
  }
  b->storage_ = static_cast<std::uint8_t*>(std::aligned_alloc(kRowAlignment, total + kTailSlack));
  if (b->storage_ == nullptr) return nullptr;
  b->bytes_ = total;
  for (int p = 0; p < b->planeCount_; ++p) b->plane_[p] = b->storage_ + offsets[p];
  return b;
}

PixelBuffer::~PixelBuffer() {
  std::free(storage_);
}

}  // namespace quendix
