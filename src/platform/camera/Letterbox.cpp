#include "platform/camera/Letterbox.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/camera/DeviceCaptureSession.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {

std::shared_ptr<const PixelBuffer> Letterbox::draw(const PixelBuffer& picture,
                                                   std::shared_ptr<PixelBuffer> canvas) {
  const bool rgb = picture.format() == PixelFormat::bgra;
  if (!canvas || (!rgb && picture.format() != PixelFormat::nv12VideoRange) ||
      canvas->format() != PixelFormat::nv12VideoRange || picture.width() < 2 ||
      picture.height() < 2) {
    return nullptr;
  }
  std::memset(canvas->plane(0), 16, static_cast<std::size_t>(canvas->stride(0)) * canvas->planeHeight(0));
  if (canvas->planeCount() > 1) {
    std::memset(canvas->plane(1), 128,
                static_cast<std::size_t>(canvas->stride(1)) * canvas->planeHeight(1));
  }
  // The largest even rectangle of the picture's shape that fits the canvas,
  // centred on even coordinates so the chroma rows stay aligned.
  const double scale = std::min(static_cast<double>(canvas->width()) / picture.width(),
                                static_cast<double>(canvas->height()) / picture.height());
  const int w = std::max(2, static_cast<int>(picture.width() * scale) & ~1);
  const int h = std::max(2, static_cast<int>(picture.height() * scale) & ~1);
  const int x = ((canvas->width() - w) / 2) & ~1;
  const int y = ((canvas->height() - h) / 2) & ~1;

  const AVPixelFormat source = rgb ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12;
  const Key key{picture.width(), picture.height(), source, w, h};
  if (!scaler_ || key != key_) {
    scaler_.reset(sws_getContext(picture.width(), picture.height(), source, w, h, AV_PIX_FMT_NV12,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) return nullptr;
    key_ = key;
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), bt709, rgb ? 1 : 0, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  const std::uint8_t* src[4] = {picture.plane(0), rgb ? nullptr : picture.plane(1), nullptr,
                                nullptr};
  const int srcStride[4] = {picture.stride(0), rgb ? 0 : picture.stride(1), 0, 0};
  std::uint8_t* dst[4] = {canvas->plane(0) + static_cast<std::ptrdiff_t>(y) * canvas->stride(0) + x,
                          canvas->plane(1) + static_cast<std::ptrdiff_t>(y / 2) * canvas->stride(1) + x,
                          nullptr, nullptr};
  const int dstStride[4] = {canvas->stride(0), canvas->stride(1), 0, 0};
  const int rows = sws_scale(scaler_.get(), src, srcStride, 0, picture.height(), dst, dstStride);
  if (rows <= 0) return nullptr;
  return canvas;
}

std::shared_ptr<const PixelBuffer> letterboxNv12(const PixelBuffer& picture,
                                                 std::shared_ptr<PixelBuffer> canvas) {
  return Letterbox().draw(picture, std::move(canvas));
}

}  // namespace quendix
