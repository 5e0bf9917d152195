// BGRX to NV12 at 1080p: our converter (whole picture and a small part)
// against FFmpeg's scaler with the same matrix and range.
//   build/<dir>/bench/capture_screen/frame_converter_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/screen_capture/linux/FrameConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace quendix {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<std::uint8_t> screenPicture() {
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::mt19937 random(1);
  for (auto& b : bgrx) b = static_cast<std::uint8_t>(random());
  return bgrx;
}

void BM_OursWholePicture(benchmark::State& state) {
  const auto bgrx = screenPicture();
  auto out = PixelBuffer::make(PixelFormat::nv12VideoRange, kWidth, kHeight);
  x11::FrameConverter converter(kWidth, kHeight, kWidth, kHeight, PixelFormat::nv12VideoRange);
  for (auto _ : state) {
    converter.convert(bgrx.data(), kWidth * 4, *out);
    benchmark::DoNotOptimize(out->plane(0));
  }
}

void BM_OursPart800x480(benchmark::State& state) {
  const auto bgrx = screenPicture();
  auto out = PixelBuffer::make(PixelFormat::nv12VideoRange, kWidth, kHeight);
  x11::FrameConverter converter(kWidth, kHeight, kWidth, kHeight, PixelFormat::nv12VideoRange);
  for (auto _ : state) {
    converter.convertPart(bgrx.data(), kWidth * 4, *out, 560, 300, 800, 480);
    benchmark::DoNotOptimize(out->plane(0));
  }
}

void BM_ScalerWholePicture(benchmark::State& state) {
  const auto bgrx = screenPicture();
  auto out = PixelBuffer::make(PixelFormat::nv12VideoRange, kWidth, kHeight);
  SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR0, kWidth, kHeight, AV_PIX_FMT_NV12,
                                 static_cast<int>(state.range(0)), nullptr, nullptr, nullptr);
  sws_setColorspaceDetails(c, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  const std::uint8_t* src[4] = {bgrx.data()};
  int srcStride[4] = {kWidth * 4};
  std::uint8_t* dst[4] = {out->plane(0), out->plane(1)};
  int dstStride[4] = {out->stride(0), out->stride(1)};
  for (auto _ : state) {
    sws_scale(c, src, srcStride, 0, kHeight, dst, dstStride);
    benchmark::DoNotOptimize(out->plane(0));
  }
  sws_freeContext(c);
}

BENCHMARK(BM_OursWholePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursPart800x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalerWholePicture)
    ->Arg(SWS_POINT)
    ->Arg(SWS_FAST_BILINEAR)
    ->Arg(SWS_BILINEAR)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quendix
