#pragma once

#include <optional>
#include <string>

#include "platform/video_writer/VideoOutputSettings.h"

namespace quendix {

// Recommended writer settings for a named output size, the starting point
// that the engine adjusts. The presets are this layer's own: H.264 at the
// preset's size with a bit rate fit for screen content.
class OutputSettingsAssistant {
 public:
  enum class Preset { preset1280x720, preset1920x1080 };

  // Nothing for a preset this build does not know.
  static std::optional<OutputSettingsAssistant> make(Preset preset);

  Preset preset() const { return preset_; }
  // The recommended video settings; nothing when the preset has none.
  const std::optional<VideoOutputSettings>& videoSettings() const { return videoSettings_; }

 private:
  OutputSettingsAssistant(Preset preset, std::optional<VideoOutputSettings> settings)
      : preset_(preset), videoSettings_(std::move(settings)) {}

  Preset preset_;
  std::optional<VideoOutputSettings> videoSettings_;
};

}  // namespace quendix
