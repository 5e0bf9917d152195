#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Geometry.h"
#include "platform/video_writer/AssetWriterInput.h"

namespace quendix {

// The H.264 input of the main recording's writer, sized and tuned for the
// captured area. Stateless; safe from any thread.
//
//   auto input = VideoConfiguration::configureVideoSettings({1440, 900}, 2);
//   // 2880x1800 pixels, 7,115,124 bit/s, key frame at least every second,
//   // no B-frames, track time scale 60000
class VideoConfiguration {
 public:
  // The colour space the capture stream tags its pictures with.
  static const std::string& extendedSRGBColorSpaceName();

  // Throws ScreenRecordingError when the size gives no picture (a width or
  // height below one pixel).
  static std::shared_ptr<AssetWriterInput> configureVideoSettings(Size targetSize,
                                                                  int displayScaleFactor);

  // Average bit rate for an output of `width` x `height` pixels: 4.5 Mbit/s
  // at 1920x1080, scaled with the square root of the pixel count, at least
  // 2 and at most 12 Mbit/s.
  static std::int64_t averageBitRate(int width, int height);

  // The largest even whole number not above `d` (for positive `d`).
  static double evenFloor(double d);
};

}  // namespace quendix
