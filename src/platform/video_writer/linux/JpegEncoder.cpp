#include "platform/video_writer/JpegEncoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "platform/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <jpeglib.h>
}

namespace quendix {
namespace {

// libjpeg reports fatal errors through a callback that must not return; a
// jump back to the caller turns them into a failed encode.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void onFatalError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Owns the libjpeg compressor and the memory it writes into.
struct Compressor {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  ~Compressor() {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
  }
};

bool compress(Compressor& c, const std::vector<std::uint8_t>& rgb, int width, int height,
              int quality) {
  c.cinfo.err = jpeg_std_error(&c.err.base);
  c.err.base.error_exit = onFatalError;
  if (setjmp(c.err.jump)) return false;
  jpeg_create_compress(&c.cinfo);
  jpeg_mem_dest(&c.cinfo, &c.out, &c.outSize);
  c.cinfo.image_width = static_cast<JDIMENSION>(width);
  c.cinfo.image_height = static_cast<JDIMENSION>(height);
  c.cinfo.input_components = 3;
  c.cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c.cinfo);
  jpeg_set_quality(&c.cinfo, quality, TRUE);
  jpeg_start_compress(&c.cinfo, TRUE);
  while (c.cinfo.next_scanline < c.cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(
        rgb.data() + static_cast<std::size_t>(c.cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&c.cinfo, &row, 1);
  }
  jpeg_finish_compress(&c.cinfo);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> JpegEncoder::encode(const PixelBuffer& image, int width,
                                                             int height, double quality) {
  if (width < 1 || height < 1 || image.width() < 1 || image.height() < 1) return std::nullopt;
  AVPixelFormat src =
      image.format() == PixelFormat::nv12VideoRange ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
  ffmpeg::SwsContextPtr scaler(sws_getContext(image.width(), image.height(), src, width, height,
                                              AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                                              nullptr));
  if (!scaler) return std::nullopt;
  if (src == AV_PIX_FMT_NV12) {
    // The capture format is video range with the BT.709 matrix.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler.get(), coefficients, 0, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             0, 1 << 16, 1 << 16);
  }
  // swscale's vector code may write a little past the last row.
  constexpr std::size_t kScalerSlack = 64;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3 + kScalerSlack);
  const std::uint8_t* srcPlanes[4] = {image.plane(0),
                                      image.planeCount() > 1 ? image.plane(1) : nullptr};
  int srcStrides[4] = {image.stride(0), image.planeCount() > 1 ? image.stride(1) : 0};
  std::uint8_t* dst[4] = {rgb.data()};
  int dstStrides[4] = {width * 3};
  if (sws_scale(scaler.get(), srcPlanes, srcStrides, 0, image.height(), dst, dstStrides) !=
      height) {
    return std::nullopt;
  }
  int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  Compressor c;
  if (!compress(c, rgb, width, height, std::max(1, q)) || c.outSize == 0) return std::nullopt;
  return std::vector<std::uint8_t>(c.out, c.out + c.outSize);
}

}  // namespace quendix
