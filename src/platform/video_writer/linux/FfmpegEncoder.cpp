#include "platform/video_writer/linux/FfmpegEncoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quendix {
namespace {

// Enough pictures for x264 to have allocated and written every picture it
// keeps without B-frames: the input copy, the one being reconstructed and
// the reference.
constexpr int kWarmUpFrames = 3;

// The SEI units (type 6) of an Annex B packet, start codes included: x264
// writes its version and options there in the first packet only.
std::vector<std::uint8_t> seiUnits(const AVPacket& packet) {
  std::vector<std::uint8_t> out;
  const std::uint8_t* p = packet.data;
  const std::uint8_t* end = packet.data + packet.size;
  auto nextStart = [end](const std::uint8_t* from) {
    for (; from + 3 <= end; ++from) {
      if (from[0] == 0 && from[1] == 0 && from[2] == 1) return from;
    }
    return end;
  };
  for (const std::uint8_t* start = nextStart(p); start < end;) {
    const std::uint8_t* payload = start + 3;
    const std::uint8_t* next = nextStart(payload);
    // A four-byte start code belongs to the next unit.
    const std::uint8_t* unitEnd = next < end && next[-1] == 0 ? next - 1 : next;
    if (payload < end && (payload[0] & 0x1f) == 6) {
      out.insert(out.end(), {0, 0, 0, 1});
      out.insert(out.end(), payload, unitEnd);
    }
    start = next;
  }
  return out;
}

AVPixelFormat avFormat(PixelFormat f) {
  switch (f) {
    case PixelFormat::nv12VideoRange:
      return AV_PIX_FMT_NV12;
    case PixelFormat::bgra:
      return AV_PIX_FMT_BGRA;
  }
  return AV_PIX_FMT_NONE;
}

}  // namespace

int FfmpegEncoder::open(const VideoOutputSettings& s, std::int32_t timescale,
                        const std::string& preset, int threads, bool subpixelMotion,
                        bool weightedPrediction) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return AVERROR_ENCODER_NOT_FOUND;
  context_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = context_.get();
  c->width = s.width;
  c->height = s.height;
  c->pix_fmt = AV_PIX_FMT_NV12;
  c->time_base = AVRational{1, timescale};
  int fps = s.compression.expectedSourceFrameRate > 0 ? s.compression.expectedSourceFrameRate : 60;
  c->framerate = AVRational{fps, 1};
  c->bit_rate = s.compression.averageBitRate;
  // A rate cap of twice the average over a two-second buffer: after a long
  // still stretch the variable-rate budget would otherwise let a single
  // frame grow to seconds' worth of bits, which stalls the live upload.
  if (s.compression.averageBitRate > 0) {
    c->rc_max_rate = 2 * s.compression.averageBitRate;
    c->rc_buffer_size = static_cast<int>(2 * s.compression.averageBitRate);
  }
  c->gop_size = s.compression.maxKeyFrameInterval > 0 ? s.compression.maxKeyFrameInterval : 250;
  c->max_b_frames = s.compression.allowFrameReordering ? 2 : 0;
  c->thread_count = threads;
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the empty movie box carries SPS/PPS

  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "preset", preset.c_str(), 0);
  av_dict_set(&opts, "tune", "zerolatency", 0);
  av_dict_set(&opts, "forced-idr", "1", 0);
  std::string params;
  if (!subpixelMotion) params += "subme=0";
  if (!weightedPrediction) params += std::string(params.empty() ? "" : ":") + "weightp=0";
  if (!params.empty()) av_dict_set(&opts, "x264-params", params.c_str(), 0);
  if (s.compression.entropyMode) {
    av_dict_set(
        &opts, "coder",
        *s.compression.entropyMode == VideoOutputSettings::EntropyMode::cabac ? "cabac" : "cavlc",
        0);
  }
  if (s.compression.profileLevel)
    av_dict_set(&opts, "profile", s.compression.profileLevel->c_str(), 0);
  int rc = avcodec_open2(c, codec, &opts);
  av_dict_free(&opts);
  if (rc < 0) return rc;
  if (rc = warmUp(); rc < 0) return rc;
  frameTicks_ = std::max<std::int64_t>(1, timescale / fps);
  if (s.compression.maxKeyFrameIntervalDuration > 0) {
    // Force a key frame once the next regular frame would land past the
    // limit, so key frames stay within it while frames keep coming.
    maxKeyGapTicks_ =
        static_cast<std::int64_t>(s.compression.maxKeyFrameIntervalDuration * timescale) -
        frameTicks_;
    if (maxKeyGapTicks_ < 1) maxKeyGapTicks_ = 1;
  }
  return 0;
}

int FfmpegEncoder::warmUp() {
  ffmpeg::FramePtr frame(av_frame_alloc());
  if (!frame) return AVERROR(ENOMEM);
  frame->format = AV_PIX_FMT_NV12;
  frame->width = context_->width;
  frame->height = context_->height;
  if (int rc = av_frame_get_buffer(frame.get(), 0); rc < 0) return rc;
  std::memset(frame->data[0], 16, static_cast<std::size_t>(frame->linesize[0]) * frame->height);
  std::memset(frame->data[1], 128,
              static_cast<std::size_t>(frame->linesize[1]) * ((frame->height + 1) / 2));
  for (int i = 0; i < kWarmUpFrames; ++i) {
    // Before any time of the track, whose frames start at zero.
    frame->pts = i - kWarmUpFrames;
    if (int rc = avcodec_send_frame(context_.get(), frame.get()); rc < 0) return rc;
    ++warmUpPacketsPending_;
    ffmpeg::PacketPtr packet;
    while (receive(packet) == 0) {
    }
  }
  forceKeyFrame_ = true;
  return 0;
}

ffmpeg::FramePtr FfmpegEncoder::frameFor(const SampleBuffer& sample, bool& wrapsPicture) {
  const std::shared_ptr<const PixelBuffer>& image = sample.imageBuffer();
  ffmpeg::FramePtr frame(av_frame_alloc());
  wrapsPicture = false;
  if (image->format() == PixelFormat::nv12VideoRange && image->width() == context_->width &&
      image->height() == context_->height) {
    // Wrap the picture: the buffer reference keeps it alive for as long as
    // the encoder holds the frame.
    auto* holder = new std::shared_ptr<const PixelBuffer>(image);
    AVBufferRef* ref = av_buffer_create(
        const_cast<std::uint8_t*>(image->plane(0)), static_cast<int>(image->byteCount()),
        [](void* opaque, std::uint8_t*) {
          delete static_cast<std::shared_ptr<const PixelBuffer>*>(opaque);
        },
        holder, AV_BUFFER_FLAG_READONLY);
    if (!ref) {
      delete holder;
      return nullptr;
    }
    frame->buf[0] = ref;
    wrapsPicture = true;
    frame->format = AV_PIX_FMT_NV12;
    frame->width = image->width();
    frame->height = image->height();
    for (int p = 0; p < 2; ++p) {
      frame->data[p] = const_cast<std::uint8_t*>(image->plane(p));
      frame->linesize[p] = image->stride(p);
    }
  } else {
    frame->format = AV_PIX_FMT_NV12;
    frame->width = context_->width;
    frame->height = context_->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    AVPixelFormat src = avFormat(image->format());
    const std::tuple<int, int, int> source{image->width(), image->height(), src};
    if (!scaler_ || source != scalerSource_) {
      scaler_.reset(sws_getContext(image->width(), image->height(), src, context_->width,
                                   context_->height, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr));
      if (!scaler_) return nullptr;
      scalerSource_ = source;
      // The scaler's own choice is BT.601; the stream says BT.709, and a
      // player reading one as the other shifts every colour (a saturated
      // green loses a seventh of its level).
      const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
      const bool rgb = image->format() != PixelFormat::nv12VideoRange;
      sws_setColorspaceDetails(scaler_.get(), bt709, rgb ? 1 : 0, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    const std::uint8_t* srcPlanes[4] = {image->plane(0),
                                        image->planeCount() > 1 ? image->plane(1) : nullptr};
    int srcStrides[4] = {image->stride(0), image->planeCount() > 1 ? image->stride(1) : 0};
    sws_scale(scaler_.get(), srcPlanes, srcStrides, 0, image->height(), frame->data,
              frame->linesize);
  }
  frame->color_range = AVCOL_RANGE_MPEG;
  frame->colorspace = AVCOL_SPC_BT709;
  return frame;
}

int FfmpegEncoder::send(AVFrame* frame) {
  if (frame) {
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (forceKeyFrame_ || (maxKeyGapTicks_ > 0 && lastKeyPts_ != INT64_MIN &&
                           frame->pts - lastKeyPts_ >= maxKeyGapTicks_)) {
      frame->pict_type = AV_PICTURE_TYPE_I;
    }
  }
  int rc = avcodec_send_frame(context_.get(), frame);
  if (frame && rc >= 0) forceKeyFrame_ = false;
  return rc;
}

int FfmpegEncoder::receive(ffmpeg::PacketPtr& packet) {
  for (;;) {
    packet.reset(av_packet_alloc());
    int rc = avcodec_receive_packet(context_.get(), packet.get());
    if (rc < 0) {
      packet.reset();
      return rc;
    }
    if (warmUpPacketsPending_ > 0) {
      --warmUpPacketsPending_;
      std::vector<std::uint8_t> sei = seiUnits(*packet);
      carriedSei_.insert(carriedSei_.end(), sei.begin(), sei.end());
      continue;
    }
    if (!carriedSei_.empty()) {
      // The encoder's own description stays in the file, ahead of the
      // first picture as x264 puts it.
      ffmpeg::PacketPtr joined(av_packet_alloc());
      const int size = static_cast<int>(carriedSei_.size()) + packet->size;
      if (!joined || av_new_packet(joined.get(), size) < 0 ||
          av_packet_copy_props(joined.get(), packet.get()) < 0) {
        return AVERROR(ENOMEM);
      }
      std::memcpy(joined->data, carriedSei_.data(), carriedSei_.size());
      std::memcpy(joined->data + carriedSei_.size(), packet->data, packet->size);
      carriedSei_.clear();
      packet = std::move(joined);
    }
    if (packet->flags & AV_PKT_FLAG_KEY) lastKeyPts_ = packet->pts;
    return 0;
  }
}

}  // namespace quendix
