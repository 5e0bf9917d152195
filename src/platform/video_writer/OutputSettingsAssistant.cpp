#include "platform/video_writer/OutputSettingsAssistant.h"

namespace quendix {

std::optional<OutputSettingsAssistant> OutputSettingsAssistant::make(Preset preset) {
  VideoOutputSettings s;
  s.codec = VideoOutputSettings::Codec::h264;
  switch (preset) {
    case Preset::preset1280x720:
      s.width = 1280;
      s.height = 720;
      s.compression.averageBitRate = 3'000'000;
      break;
    case Preset::preset1920x1080:
      s.width = 1920;
      s.height = 1080;
      s.compression.averageBitRate = 4'500'000;
      break;
    default:
      return std::nullopt;
  }
  s.compression.expectedSourceFrameRate = 30;
  s.compression.maxKeyFrameInterval = 30;
  s.compression.profileLevel = "high";
  return OutputSettingsAssistant(preset, s);
}

}  // namespace quendix
