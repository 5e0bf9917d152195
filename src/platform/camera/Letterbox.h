#pragma once

#include <memory>
#include <tuple>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace quendix {

class PixelBuffer;

// Scales pictures onto NV12 canvases, aspect ratio kept, the uncovered area
// black in video range (luma 16, chroma 128): 4:2:0 pictures as they are,
// BGRA ones (full-range RGB) through the BT.709 matrix in video range that
// the files are tagged with. The scaler is kept while the pictures and the
// canvases keep their sizes and formats, as a camera's do.
//
//   Letterbox letterbox;
//   auto onCanvas = letterbox.draw(*picture, pool.acquire());
//
// Threads: one at a time.
class Letterbox {
 public:
  // The canvas with the picture on it; nothing when the picture cannot be
  // converted or there is no canvas.
  std::shared_ptr<const PixelBuffer> draw(const PixelBuffer& picture,
                                          std::shared_ptr<PixelBuffer> canvas);

 private:
  // Picture width, height and format; the rectangle it fills on the canvas.
  using Key = std::tuple<int, int, int, int, int>;
  Key key_{0, 0, -1, 0, 0};
  ffmpeg::SwsContextPtr scaler_;
};

}  // namespace quendix
