#include "capture/screen/VideoConfiguration.h"

#include <cmath>

#include "capture/screen/NumberText.h"
#include "capture/screen/ScreenRecordingError.h"
#include "logging/Logger.h"
#include "platform/video_writer/OutputSettingsAssistant.h"

namespace quendix {
namespace {

// Outputs of at most 1280x720 pixels take the 720p preset, larger ones the
// 1080p preset.
constexpr std::int64_t kPreset720MaxPixels = 921'600;
constexpr double kPixels1080p = 2'073'600.0;  // 1920 x 1080

}  // namespace

const std::string& VideoConfiguration::extendedSRGBColorSpaceName() {
  // The screen is sRGB; the stream tags its pictures with this name.
  static const std::string name = "extendedSRGB";
  return name;
}

double VideoConfiguration::evenFloor(double d) {
  if (d != std::floor(d)) return 2 * std::floor(d / 2);
  auto whole = static_cast<std::int64_t>(d);
  return whole % 2 != 0 ? d - 1 : d;
}

std::int64_t VideoConfiguration::averageBitRate(int width, int height) {
  double mbps = 4.5 * std::sqrt(static_cast<double>(width) * height / kPixels1080p);
  if (mbps > 2) return static_cast<std::int64_t>(std::min(mbps, 12.0) * 1'000'000);
  return 2'000'000;
}

std::shared_ptr<AssetWriterInput> VideoConfiguration::configureVideoSettings(
    Size targetSize, int displayScaleFactor) {
  const std::int64_t scale = displayScaleFactor;
  const std::int64_t pixels = static_cast<std::int64_t>(targetSize.width) *
                              static_cast<std::int64_t>(targetSize.height) * scale * scale;
  const bool small = pixels <= kPreset720MaxPixels;
  const auto preset = small ? OutputSettingsAssistant::Preset::preset1280x720
                            : OutputSettingsAssistant::Preset::preset1920x1080;
  const char* label = small ? "720p (Intel)" : "1080p (Intel Cap)";
  auto assistant = OutputSettingsAssistant::make(preset);
  Logger::info(
      formatString("VideoConfiguration: Selected output settings preset: %s for "
                   "%lld total pixels",
                   label, static_cast<long long>(pixels)));
  if (!assistant) throw ScreenRecordingError("Can't create the video output settings");

  const auto w = static_cast<std::int64_t>(evenFloor(targetSize.width)) * scale;
  const auto h = static_cast<std::int64_t>(evenFloor(targetSize.height)) * scale;
  Logger::info(formatString(
      "VideoConfiguration: Calculated dimensions - width: %lld, height: %lld, "
      "scale: %lld",
      static_cast<long long>(w), static_cast<long long>(h), static_cast<long long>(scale)));
  Logger::info("VideoConfiguration: Input dimensions - targetSize: " +
               formatDouble(targetSize.width) + "x" + formatDouble(targetSize.height));
  if (w < 1 || h < 1) {
    Logger::error(formatString("Invalid video dimensions calculated: %lldx%lld. Target size was ",
                               static_cast<long long>(w), static_cast<long long>(h)) +
                  formatDouble(targetSize.width) + "x" + formatDouble(targetSize.height) +
                  ", scale factor: " + std::to_string(scale));
    throw ScreenRecordingError(
        "Invalid dimensions: Width and height must be greater than 0. Please ensure the window is "
        "visible and not minimized.");
  }

  if (!assistant->videoSettings()) {
    throw ScreenRecordingError("The video output settings have no video settings");
  }
  VideoOutputSettings settings = *assistant->videoSettings();
  settings.width = static_cast<int>(w);
  settings.height = static_cast<int>(h);
  settings.codec = VideoOutputSettings::Codec::h264;

  const std::int64_t bitRate = averageBitRate(settings.width, settings.height);
  VideoOutputSettings::Compression compression;
  compression.averageBitRate = bitRate;
  compression.maxKeyFrameIntervalDuration = 1.0;
  compression.expectedSourceFrameRate = 60;
  compression.maxKeyFrameInterval = 60;
  compression.allowFrameReordering = false;
  compression.entropyMode = VideoOutputSettings::EntropyMode::cabac;
  settings.compression = compression;  // replaced as a whole: no profile level

  Logger::info(
      formatString("VideoConfiguration: %lldx%lld, VFR recording, codec: H.264, target "
                   "bitrate: %lld kbps",
                   static_cast<long long>(w), static_cast<long long>(h),
                   static_cast<long long>(bitRate / 1000)));

  auto input = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
  input->setExpectsMediaDataInRealTime(true);
  input->setPreferredMediaChunkDuration(MediaTime::make(300, 600));
  input->setMediaTimeScale(60000);
  // The capture's idle samples say how long a still picture stands; a
  // stalled capture says nothing, and nothing is repeated over it.
  input->setMarksUnchangedTimes(true);
  return input;
}

}  // namespace quendix
