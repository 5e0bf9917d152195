#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/media/PixelFormat.h"

namespace quendix {

// One picture in memory: a pixel format, a size in pixels and one or two
// planes of rows. Rows start on 64-byte boundaries (the stride may exceed
// the row's bytes), which the SIMD paths of the scaler and encoder like.
//
// Sharing: frames travel as `std::shared_ptr<const PixelBuffer>`; whoever
// fills a buffer does so before handing it on, nobody writes it afterwards.
// A pool (PixelBufferPool) may reuse the memory once the last holder drops it.
class PixelBuffer {
 public:
  // Allocates a buffer; returns null for a size below 1x1, for an odd size
  // of a 4:2:0 format, or when memory runs out.
  static std::unique_ptr<PixelBuffer> make(PixelFormat format, int width, int height);
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int planeCount() const { return planeCount_; }
  // Bytes from one row of the plane to the next.
  int stride(int plane) const { return stride_[plane]; }
  int planeHeight(int plane) const { return planeHeight_[plane]; }
  std::uint8_t* plane(int plane) { return plane_[plane]; }
  const std::uint8_t* plane(int plane) const { return plane_[plane]; }
  std::size_t byteCount() const { return bytes_; }

 private:
  PixelBuffer() = default;

  PixelFormat format_ = PixelFormat::bgra;
  int width_ = 0;
  int height_ = 0;
  int planeCount_ = 0;
  int stride_[2] = {0, 0};
  int planeHeight_[2] = {0, 0};
  std::uint8_t* plane_[2] = {nullptr, nullptr};
  std::uint8_t* storage_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace quendix
