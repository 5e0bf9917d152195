// One 1280x720 Motion-JPEG picture from the camera to BGRA, as the V4L2
// camera converts it (V4l2FrameConverter: decoder, one scaler kept for the
// stream), against the way it did before: the same decoding, then
// `sws_getCachedContext` with the decoder's full-range YUVJ format, which
// never matches the scaler's cache, so every picture builds a new scaler.
// Both convert the same encoded picture, in rounds that alternate (kept,
// rebuilt, kept, ...), so the ratio is what to compare across machines.
// Rounds are timed on the thread's processor clock (both run on this one
// thread), which a busy machine disturbs less than the wall clock.
// FFmpeg's messages are silenced for both: the per-picture warning of the
// rebuilt scaler would otherwise add the cost of a terminal.
//   build/<dir>/bench/capture_camera/camera_conversion_bench
//
// BM_MotionJpegToBgra times the whole path of a picture, BM_DecodedToBgra
// the conversion of one decoded picture alone, the step that changed.
//
// Counters:
//   kept_ms, rebuilt_ms   processor milliseconds per picture, median round
//   ratio_min/median/max  rebuilt / kept per round
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <linux/videodev2.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/camera/linux/V4l2FrameConverter.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPicturesPerRound = 30;  // one second of camera
constexpr int kRounds = 9;

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A camera-like picture: soft gradients with sensor noise, 4:2:2 as USB
// cameras send it, at a camera's usual quality.
std::vector<std::uint8_t> cameraJpeg() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = kWidth;
  context->height = kHeight;
  context->pix_fmt = AV_PIX_FMT_YUVJ422P;
  context->time_base = {1, 30};
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = FF_QP2LAMBDA * 4;
  if (avcodec_open2(context, codec, nullptr) < 0) throw std::runtime_error("no mjpeg encoder");
  AVFrame* frame = av_frame_alloc();
  frame->format = context->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  av_frame_get_buffer(frame, 0);
  std::mt19937 random(1);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(
          std::clamp(60 + x * 120 / kWidth + y * 60 / kHeight + noise(random), 0, 255));
      if (x % 2 == 0) {
        frame->data[1][y * frame->linesize[1] + x / 2] =
            static_cast<std::uint8_t>(110 + y * 30 / kHeight);
        frame->data[2][y * frame->linesize[2] + x / 2] =
            static_cast<std::uint8_t>(150 - x * 30 / kWidth);
      }
    }
  }
  frame->quality = context->global_quality;
  AVPacket* packet = av_packet_alloc();
  avcodec_send_frame(context, frame);
  avcodec_send_frame(context, nullptr);
  avcodec_receive_packet(context, packet);
  std::vector<std::uint8_t> jpeg(packet->data, packet->data + packet->size);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return jpeg;
}

// The conversion as it was: the scaler looked up in the cache with the
// decoder's format on every picture.
class RebuiltScaler {
 public:
  RebuiltScaler() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    decoder_ = avcodec_alloc_context3(codec);
    avcodec_open2(decoder_, codec, nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
  }
  ~RebuiltScaler() {
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&decoder_);
  }
  std::shared_ptr<const PixelBuffer> convert(const std::uint8_t* data, std::size_t size) {
    packet_->data = const_cast<std::uint8_t*>(data);
    packet_->size = static_cast<int>(size);
    if (avcodec_send_packet(decoder_, packet_) < 0) return nullptr;
    if (avcodec_receive_frame(decoder_, frame_) < 0) return nullptr;
    scaler_ = sws_getCachedContext(
        scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
        frame_->width, frame_->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::shared_ptr<PixelBuffer> out =
        PixelBuffer::make(PixelFormat::bgra, frame_->width, frame_->height);
    std::uint8_t* dst[4] = {out->plane(0), nullptr, nullptr, nullptr};
    int dstStride[4] = {out->stride(0), 0, 0, 0};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
    return out;
  }

 private:
  AVCodecContext* decoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
};

// Times `kept` and `rebuilt` (each converting one picture) in alternating
// rounds and reports them as the counters above say.
template <typename Kept, typename Rebuilt>
void alternate(benchmark::State& state, Kept kept, Rebuilt rebuilt) {
  std::vector<double> ratios;
  std::vector<double> keptTimes;
  std::vector<double> rebuiltTimes;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double start = threadSeconds();
      for (int i = 0; i < kPicturesPerRound; ++i) kept();
      const double keptRound = threadSeconds() - start;
      start = threadSeconds();
      for (int i = 0; i < kPicturesPerRound; ++i) rebuilt();
      const double rebuiltRound = threadSeconds() - start;
      keptTimes.push_back(keptRound);
      rebuiltTimes.push_back(rebuiltRound);
      ratios.push_back(rebuiltRound / std::max(keptRound, 1e-9));
    }
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(keptTimes.begin(), keptTimes.end());
  std::sort(rebuiltTimes.begin(), rebuiltTimes.end());
  state.counters["kept_ms"] = keptTimes[keptTimes.size() / 2] * 1000 / kPicturesPerRound;
  state.counters["rebuilt_ms"] = rebuiltTimes[rebuiltTimes.size() / 2] * 1000 / kPicturesPerRound;
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
}

class QuietFfmpeg {
 public:
  QuietFfmpeg() { av_log_set_level(AV_LOG_ERROR); }
  ~QuietFfmpeg() { av_log_set_level(level_); }

 private:
  int level_ = av_log_get_level();
};

// The whole path of a picture: decoding, conversion and the new picture.
void BM_MotionJpegToBgra(benchmark::State& state) {
  QuietFfmpeg quiet;
  const auto jpeg = cameraJpeg();
  V4l2FrameConverter kept(V4L2_PIX_FMT_MJPEG, kWidth, kHeight, 0);
  RebuiltScaler rebuilt;
  // Both have made their first scaler before timing starts.
  benchmark::DoNotOptimize(kept.convert(jpeg.data(), jpeg.size()));
  benchmark::DoNotOptimize(rebuilt.convert(jpeg.data(), jpeg.size()));
  alternate(
      state, [&] { benchmark::DoNotOptimize(kept.convert(jpeg.data(), jpeg.size())); },
      [&] { benchmark::DoNotOptimize(rebuilt.convert(jpeg.data(), jpeg.size())); });
}

// The conversion step alone, on one decoded picture: the part that changed.
void BM_DecodedToBgra(benchmark::State& state) {
  QuietFfmpeg quiet;
  const auto jpeg = cameraJpeg();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  packet->data = const_cast<std::uint8_t*>(jpeg.data());
  packet->size = static_cast<int>(jpeg.size());
  avcodec_send_packet(decoder, packet);
  avcodec_receive_frame(decoder, frame);
  auto out = PixelBuffer::make(PixelFormat::bgra, frame->width, frame->height);
  std::uint8_t* dst[4] = {out->plane(0), nullptr, nullptr, nullptr};
  int dstStride[4] = {out->stride(0), 0, 0, 0};

  SwsContext* kept =
      sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV422P, frame->width, frame->height,
                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(kept, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
  SwsContext* cached = nullptr;
  alternate(
      state,
      [&] {
        sws_scale(kept, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        benchmark::DoNotOptimize(out->plane(0));
      },
      [&] {
        cached = sws_getCachedContext(
            cached, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        sws_scale(cached, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        benchmark::DoNotOptimize(out->plane(0));
      });
  sws_freeContext(cached);
  sws_freeContext(kept);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
}

BENCHMARK(BM_MotionJpegToBgra)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodedToBgra)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quendix
