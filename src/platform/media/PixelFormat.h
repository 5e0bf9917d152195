#pragma once

#include <cstdint>

namespace quendix {

// Pixel layouts that frames travel in. The raw values are the four-character
// codes the capture configuration names.
enum class PixelFormat : std::uint32_t {
  // Two planes: 8-bit luma, then interleaved 8-bit Cb/Cr at half width and
  // half height; video range (16-235), BT.709 matrix. The capture stream's
  // format and the encoder's input, so frames reach x264 unconverted.
  nv12VideoRange = 875704438,  // '420v'
  // One plane of 8-bit B, G, R, A (or unused X) per pixel; full range sRGB.
  bgra = 1111970369,  // 'BGRA'
};

}  // namespace quendix
