#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/media/PixelBuffer.h"

namespace quendix {

// Still pictures as JPEG, for thumbnails of recordings.
//
// Pure computation; safe to call from any thread at once.
class JpegEncoder {
 public:
  // `image` scaled (bilinear) to `width` x `height` pixels and encoded as a
  // baseline JPEG with 4:2:0 chroma. `quality` is the usual 0-1 compression
  // factor (0.8 gives libjpeg's quality 80). Nothing for a size below 1x1 or
  // when the encoder fails.
  static std::optional<std::vector<std::uint8_t>> encode(const PixelBuffer& image, int width,
                                                         int height, double quality);
};

}  // namespace quendix
