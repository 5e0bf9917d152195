#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/PixelBuffer.h"

struct SwsContext;

namespace quendix::x11 {

// Turns the server's 32-bit BGRX pictures into the stream's pixel format and
// output size. For NV12 the conversion uses the BT.709 matrix and video
// range, the tags the encoder writes; chroma is the mean of each 2x2 block.
// Same-size NV12 (the usual case) takes a direct fixed-point path, about four
// times cheaper than the general scaler, which does everything else. Not
// thread-safe: one per stream, used on its capture thread.
class FrameConverter {
 public:
  FrameConverter(int srcWidth, int srcHeight, int dstWidth, int dstHeight, PixelFormat dstFormat);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  bool isValid() const;
  // Precondition: `dst` has the output size and format.
  void convert(const std::uint8_t* bgrx, int stride, PixelBuffer& dst);

 private:
  SwsContext* context_ = nullptr;
  bool direct_ = false;  // same size, NV12 out: no scaler
  int srcWidth_;
  int srcHeight_;
};

}  // namespace quendix::x11
