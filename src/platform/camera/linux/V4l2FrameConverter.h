#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace quendix {

class PixelBuffer;

// Turns the pictures a V4L2 camera hands over, YUYV or Motion-JPEG, into
// BGRA. YUYV rows are read at the driver's pitch (`bytesPerLine`), which
// many drivers pad beyond two bytes a pixel. Motion-JPEG is decoded, and
// its full-range YUV converted as such.
//
// The scaler is made once per picture size and source format and kept: a
// camera's pictures keep both, so no picture pays for a new one.
//
// Threads: one thread at a time.
class V4l2FrameConverter {
 public:
  // `pixelFormat` is the V4L2 fourcc; `bytesPerLine` 0 means rows without
  // padding. Throws MediaError for a format it cannot convert, or when the
  // Motion-JPEG decoder is missing.
  V4l2FrameConverter(std::uint32_t pixelFormat, int width, int height, int bytesPerLine);
  ~V4l2FrameConverter();
  V4l2FrameConverter(const V4l2FrameConverter&) = delete;
  V4l2FrameConverter& operator=(const V4l2FrameConverter&) = delete;

  // The picture in BGRA, or null for a picture that is cut short or does
  // not decode.
  std::shared_ptr<const PixelBuffer> convert(const std::uint8_t* data, std::size_t size);

 private:
  struct ScalerKey {
    int width = 0;
    int height = 0;
    int format = -1;
    bool fullRange = false;
    bool operator==(const ScalerKey&) const = default;
  };
  SwsContext* scalerFor(const ScalerKey& key);

  const std::uint32_t pixelFormat_;
  const int width_;
  const int height_;
  const int bytesPerLine_;
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
  ScalerKey scalerKey_;
  ffmpeg::SwsContextPtr scaler_;
};

}  // namespace quendix
