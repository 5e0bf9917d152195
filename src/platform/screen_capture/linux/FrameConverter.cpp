#include "platform/screen_capture/linux/FrameConverter.h"

#include <immintrin.h>

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

namespace quendix::x11 {
namespace {

// BGRX (full-range sRGB) to NV12 (BT.709, video range), two rows at a time.
// Coefficients in 15-bit fixed point: Y = 16 + 0.1826 R + 0.6142 G + 0.0620 B,
// Cb = 128 - 0.1006 R - 0.3386 G + 0.4392 B, Cr = 128 + 0.4392 R - 0.3989 G
// - 0.0403 B; chroma sums four pixels, hence two more bits of shift. This is
// the plain x86-64 path and the AVX2 path's edge; the choice is made at run
// time (not through an ifunc, which sanitizer builds cannot run).
[[gnu::always_inline]] inline void convertRows(const std::uint8_t* src, int srcStride, int width,
                                               int height, std::uint8_t* yPlane, int yStride,
                                               std::uint8_t* uvPlane, int uvStride) {
  constexpr int kYR = 5983, kYG = 20127, kYB = 2032;
  constexpr int kUR = -3298, kUG = -11094, kUB = 14392;
  constexpr int kVR = 14392, kVG = -13073, kVB = -1319;
  for (int row = 0; row + 1 < height; row += 2) {
    const std::uint8_t* s0 = src + static_cast<std::size_t>(row) * srcStride;
    const std::uint8_t* s1 = s0 + srcStride;
    std::uint8_t* y0 = yPlane + static_cast<std::size_t>(row) * yStride;
    std::uint8_t* y1 = y0 + yStride;
    std::uint8_t* uv = uvPlane + static_cast<std::size_t>(row / 2) * uvStride;
    for (int x = 0; x < width; ++x) {
      int b0 = s0[4 * x], g0 = s0[4 * x + 1], r0 = s0[4 * x + 2];
      int b1 = s1[4 * x], g1 = s1[4 * x + 1], r1 = s1[4 * x + 2];
      y0[x] = static_cast<std::uint8_t>((kYR * r0 + kYG * g0 + kYB * b0 + (16 << 15) + (1 << 14)) >>
                                        15);
      y1[x] = static_cast<std::uint8_t>((kYR * r1 + kYG * g1 + kYB * b1 + (16 << 15) + (1 << 14)) >>
                                        15);
    }
    for (int x = 0; x < width / 2; ++x) {
      int b = s0[8 * x] + s0[8 * x + 4] + s1[8 * x] + s1[8 * x + 4];
      int g = s0[8 * x + 1] + s0[8 * x + 5] + s1[8 * x + 1] + s1[8 * x + 5];
      int r = s0[8 * x + 2] + s0[8 * x + 6] + s1[8 * x + 2] + s1[8 * x + 6];
      uv[2 * x] =
          static_cast<std::uint8_t>((kUR * r + kUG * g + kUB * b + (128 << 17) + (1 << 16)) >> 17);
      uv[2 * x + 1] =
          static_cast<std::uint8_t>((kVR * r + kVG * g + kVB * b + (128 << 17) + (1 << 16)) >> 17);
    }
  }
}

// Sixteen pixels of two rows at a time in AVX2, with the same fixed-point
// arithmetic as convertRows (so the same results); the columns left over go
// through convertRows.
__attribute__((target("avx2"))) void bgrxToNv12Avx2(const std::uint8_t* src, int srcStride,
                                                    int width, int height, std::uint8_t* yPlane,
                                                    int yStride, std::uint8_t* uvPlane,
                                                    int uvStride) {
  // Each pixel as two 16-bit pairs, (B, R) and (G, 0), so that one
  // multiply-add per pair gives the weighted sum in 32 bits.
  const __m256i brMask = _mm256_set1_epi32(0x00ff00ff);
  const __m256i gMask = _mm256_set1_epi32(0xff);
  auto pair = [](int low, int high) {
    return static_cast<int>((static_cast<std::uint32_t>(high) << 16) |
                            static_cast<std::uint16_t>(low));
  };
  const __m256i yBR = _mm256_set1_epi32(pair(2032, 5983)), yG = _mm256_set1_epi32(pair(20127, 0));
  const __m256i uBR = _mm256_set1_epi32(pair(14392, -3298)),
                uG = _mm256_set1_epi32(pair(-11094, 0));
  const __m256i vBR = _mm256_set1_epi32(pair(-1319, 14392)),
                vG = _mm256_set1_epi32(pair(-13073, 0));
  const __m256i yBias = _mm256_set1_epi32((16 << 15) + (1 << 14));
  const __m256i cBias = _mm256_set1_epi32((128 << 17) + (1 << 16));
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  const int body = width & ~15;
  for (int row = 0; row + 1 < height; row += 2) {
    const std::uint8_t* s0 = src + static_cast<std::size_t>(row) * srcStride;
    const std::uint8_t* s1 = s0 + srcStride;
    std::uint8_t* y0 = yPlane + static_cast<std::size_t>(row) * yStride;
    std::uint8_t* y1 = y0 + yStride;
    std::uint8_t* uv = uvPlane + static_cast<std::size_t>(row / 2) * uvStride;
    for (int x = 0; x < body; x += 16) {
      __m256i br[4], g[4];  // rows 0 and 1, pixels 0-7 and 8-15
      const std::uint8_t* at[4] = {s0 + 4 * x, s0 + 4 * x + 32, s1 + 4 * x, s1 + 4 * x + 32};
      for (int i = 0; i < 4; ++i) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[i]));
        br[i] = _mm256_and_si256(p, brMask);
        g[i] = _mm256_and_si256(_mm256_srli_epi32(p, 8), gMask);
      }
      std::uint8_t* yOut[2] = {y0 + x, y1 + x};
      for (int line = 0; line < 2; ++line) {
        __m256i l[2];
        for (int half = 0; half < 2; ++half) {
          const int i = 2 * line + half;
          const __m256i v =
              _mm256_add_epi32(_mm256_madd_epi16(br[i], yBR), _mm256_madd_epi16(g[i], yG));
          l[half] = _mm256_srai_epi32(_mm256_add_epi32(v, yBias), 15);
        }
        // 32-bit lanes to bytes, back in pixel order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(l[0], l[1]), 0xD8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yOut[line]), _mm256_castsi256_si128(bytes));
      }
      // Sums of each 2x2 block (at most 1020 a channel, so the 16-bit pairs
      // never carry into each other): the two rows, then neighbouring pixels.
      const __m256i brs =
          _mm256_hadd_epi32(_mm256_add_epi32(br[0], br[2]), _mm256_add_epi32(br[1], br[3]));
      const __m256i gs =
          _mm256_hadd_epi32(_mm256_add_epi32(g[0], g[2]), _mm256_add_epi32(g[1], g[3]));
      __m256i u = _mm256_add_epi32(_mm256_madd_epi16(brs, uBR), _mm256_madd_epi16(gs, uG));
      __m256i v = _mm256_add_epi32(_mm256_madd_epi16(brs, vBR), _mm256_madd_epi16(gs, vG));
      u = _mm256_srai_epi32(_mm256_add_epi32(u, cBias), 17);
      v = _mm256_srai_epi32(_mm256_add_epi32(v, cBias), 17);
      u = _mm256_min_epi32(_mm256_max_epi32(u, zero), top);
      v = _mm256_min_epi32(_mm256_max_epi32(v, zero), top);
      // U in the low and V in the high byte of each pair; hadd left the
      // 64-bit blocks in the order 0, 2, 1, 3.
      const __m256i pairs =
          _mm256_permute4x64_epi64(_mm256_or_si256(u, _mm256_slli_epi32(v, 8)), 0xD8);
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(pairs, pairs), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(uv + x), _mm256_castsi256_si128(packed));
    }
    if (body < width) {
      convertRows(s0 + 4 * body, srcStride, width - body, 2, y0 + body, yStride, uv + body,
                  uvStride);
    }
  }
}

__attribute__((optimize("O3"))) void bgrxToNv12Generic(const std::uint8_t* src, int srcStride,
                                                       int width, int height, std::uint8_t* yPlane,
                                                       int yStride, std::uint8_t* uvPlane,
                                                       int uvStride) {
  convertRows(src, srcStride, width, height, yPlane, yStride, uvPlane, uvStride);
}

void bgrxToNv12(const std::uint8_t* src, int srcStride, int width, int height, std::uint8_t* yPlane,
                int yStride, std::uint8_t* uvPlane, int uvStride) {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  (avx2 ? bgrxToNv12Avx2 : bgrxToNv12Generic)(src, srcStride, width, height, yPlane, yStride,
                                              uvPlane, uvStride);
}

}  // namespace

FrameConverter::FrameConverter(int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                               PixelFormat dstFormat)
    : srcWidth_(srcWidth), srcHeight_(srcHeight) {
  direct_ = dstFormat == PixelFormat::nv12VideoRange && srcWidth == dstWidth &&
            srcHeight == dstHeight && srcWidth % 2 == 0 && srcHeight % 2 == 0;
  if (direct_) return;
  AVPixelFormat dst = dstFormat == PixelFormat::nv12VideoRange ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
  context_ = sws_getContext(srcWidth, srcHeight, AV_PIX_FMT_BGR0, dstWidth, dstHeight, dst,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (context_ && dst == AV_PIX_FMT_NV12) {
    sws_setColorspaceDetails(context_, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  }
}

FrameConverter::~FrameConverter() {
  sws_freeContext(context_);
}

bool FrameConverter::isValid() const {
  return direct_ || context_ != nullptr;
}

void FrameConverter::convert(const std::uint8_t* bgrx, int stride, PixelBuffer& dst) {
  if (direct_) {
    bgrxToNv12(bgrx, stride, srcWidth_, srcHeight_, dst.plane(0), dst.stride(0), dst.plane(1),
               dst.stride(1));
    return;
  }
  const std::uint8_t* src[4] = {bgrx, nullptr, nullptr, nullptr};
  int srcStride[4] = {stride, 0, 0, 0};
  std::uint8_t* out[4] = {dst.plane(0), dst.planeCount() > 1 ? dst.plane(1) : nullptr, nullptr,
                          nullptr};
  int outStride[4] = {dst.stride(0), dst.planeCount() > 1 ? dst.stride(1) : 0, 0, 0};
  sws_scale(context_, src, srcStride, 0, srcHeight_, out, outStride);
}

void FrameConverter::convertPart(const std::uint8_t* bgrx, int stride, PixelBuffer& dst, int x,
                                 int y, int width, int height) {
  int left = std::clamp(x, 0, srcWidth_) & ~1;
  int top = std::clamp(y, 0, srcHeight_) & ~1;
  int right = std::clamp(x + width, 0, srcWidth_);
  int bottom = std::clamp(y + height, 0, srcHeight_);
  right += right & 1;
  bottom += bottom & 1;
  if (right <= left || bottom <= top) return;
  bgrxToNv12(bgrx + static_cast<std::size_t>(top) * stride + static_cast<std::size_t>(left) * 4,
             stride, right - left, bottom - top,
             dst.plane(0) + static_cast<std::size_t>(top) * dst.stride(0) + left, dst.stride(0),
             dst.plane(1) + static_cast<std::size_t>(top / 2) * dst.stride(1) + left,
             dst.stride(1));
}

}  // namespace quendix::x11
