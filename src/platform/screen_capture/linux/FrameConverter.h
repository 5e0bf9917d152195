#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/PixelBuffer.h"

struct SwsContext;

namespace quendix::x11 {

// Turns the server's 32-bit BGRX pictures into the stream's pixel format and
// output size. For NV12 the conversion uses the BT.709 matrix and video
// range, the tags the encoder writes; chroma is the mean of each 2x2 block.
// Same-size NV12 (the usual case) takes a direct fixed-point path (AVX2
// where the processor has it); the general scaler does everything else. On
// a 1080p picture the direct path measured 0.9 ms against 2.7-4.8 ms for the
// scaler's BGR0-to-NV12 (any flags); libyuv measured 0.5 ms but converts
// only with the BT.601 matrix, which would not match the BT.709 tags. Not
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

  // True when parts of a picture can be converted on their own (same-size
  // NV12): the rest of `dst` is left as it is.
  bool convertsParts() const { return direct_; }
  // Converts the pixels of the source rectangle (widened to even edges, for
  // the shared chroma) into the same place of `dst`. `bgrx` is the whole
  // source picture. Precondition: convertsParts().
  void convertPart(const std::uint8_t* bgrx, int stride, PixelBuffer& dst, int x, int y, int width,
                   int height);

 private:
  SwsContext* context_ = nullptr;
  bool direct_ = false;  // same size, NV12 out: no scaler
  int srcWidth_;
  int srcHeight_;
};

}  // namespace quendix::x11
