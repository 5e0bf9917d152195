#include "platform/camera/linux/V4l2FrameConverter.h"

#include <linux/videodev2.h>

#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

struct SourceFormat {
  AVPixelFormat format;
  bool fullRange;
};

// The decoder answers JPEG's full range with the YUVJ formats, which the
// scaler only takes with a warning and, rewriting them inside, never finds
// again in its cache. The plain format with the range said outright is the
// same picture without either.
SourceFormat withoutJpegRange(AVPixelFormat format, AVColorRange range) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return {AV_PIX_FMT_YUV420P, true};
    case AV_PIX_FMT_YUVJ422P:
      return {AV_PIX_FMT_YUV422P, true};
    case AV_PIX_FMT_YUVJ444P:
      return {AV_PIX_FMT_YUV444P, true};
    case AV_PIX_FMT_YUVJ440P:
      return {AV_PIX_FMT_YUV440P, true};
    case AV_PIX_FMT_YUVJ411P:
      return {AV_PIX_FMT_YUV411P, true};
    default:
      return {format, range == AVCOL_RANGE_JPEG};
  }
}

}  // namespace

struct V4l2FrameConverter::Decoder {
  ffmpeg::CodecContextPtr context;
  ffmpeg::FramePtr frame;
  ffmpeg::PacketPtr packet;
};

V4l2FrameConverter::V4l2FrameConverter(std::uint32_t pixelFormat, int width, int height,
                                       int bytesPerLine)
    : pixelFormat_(pixelFormat),
      width_(width),
      height_(height),
      bytesPerLine_(bytesPerLine > 0 ? bytesPerLine : width * 2) {
  if (pixelFormat_ == V4L2_PIX_FMT_MJPEG) {
    decoder_ = std::make_unique<Decoder>();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    decoder_->context.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    decoder_->frame.reset(av_frame_alloc());
    decoder_->packet.reset(av_packet_alloc());
    if (!decoder_->context || !decoder_->frame || !decoder_->packet ||
        avcodec_open2(decoder_->context.get(), codec, nullptr) < 0) {
      throw MediaError(MediaError::kCaptureDomain, 2, "The Motion-JPEG decoder is missing.");
    }
  } else if (pixelFormat_ != V4L2_PIX_FMT_YUYV) {
    throw MediaError(MediaError::kCaptureDomain, 1,
                     "The camera offers neither YUYV nor Motion-JPEG pictures.");
  }
}

V4l2FrameConverter::~V4l2FrameConverter() = default;

SwsContext* V4l2FrameConverter::scalerFor(const ScalerKey& key) {
  if (scaler_ && key == scalerKey_) return scaler_.get();
  scaler_.reset();
  scalerKey_ = key;
  scaler_.reset(sws_getContext(key.width, key.height, static_cast<AVPixelFormat>(key.format),
                               key.width, key.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                               nullptr, nullptr));
  if (!scaler_) return nullptr;
  // Cameras speak BT.601: YUYV in video range, JPEG in full range.
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(scaler_.get(), coefficients, key.fullRange ? 1 : 0, coefficients, 1, 0,
                           1 << 16, 1 << 16);
  return scaler_.get();
}

std::shared_ptr<const PixelBuffer> V4l2FrameConverter::convert(const std::uint8_t* data,
                                                               std::size_t size) {
  const std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
  int strides[4] = {bytesPerLine_, 0, 0, 0};
  ScalerKey key{width_, height_, AV_PIX_FMT_YUYV422, false};
  if (decoder_) {
    decoder_->packet->data = const_cast<std::uint8_t*>(data);
    decoder_->packet->size = static_cast<int>(size);
    if (avcodec_send_packet(decoder_->context.get(), decoder_->packet.get()) < 0) return nullptr;
    if (avcodec_receive_frame(decoder_->context.get(), decoder_->frame.get()) < 0) return nullptr;
    const AVFrame& frame = *decoder_->frame;
    for (int i = 0; i < 4; ++i) {
      planes[i] = frame.data[i];
      strides[i] = frame.linesize[i];
    }
    const auto source =
        withoutJpegRange(static_cast<AVPixelFormat>(frame.format), frame.color_range);
    key = {frame.width, frame.height, source.format, source.fullRange};
  } else {
    const std::size_t needed =
        static_cast<std::size_t>(bytesPerLine_) * (height_ - 1) + std::size_t(width_) * 2;
    if (size < needed) return nullptr;  // a short read: the picture is incomplete
  }
  SwsContext* scaler = scalerFor(key);
  std::shared_ptr<PixelBuffer> out = PixelBuffer::make(PixelFormat::bgra, key.width, key.height);
  if (!scaler || !out) return nullptr;
  std::uint8_t* dst[4] = {out->plane(0), nullptr, nullptr, nullptr};
  int dstStride[4] = {out->stride(0), 0, 0, 0};
  sws_scale(scaler, planes, strides, 0, key.height, dst, dstStride);
  return out;
}

}  // namespace quendix
