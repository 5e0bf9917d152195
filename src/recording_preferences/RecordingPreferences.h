#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Json.h"

namespace quendix {

class AudioOutputProbe;
class UserDefaults;

// Small stateless answers about the user's recording choices, the feature
// flags and the build number. Every call reads the user defaults afresh;
// nothing is cached. The program makes one over its settings and hands it
// to every reader. Thread-safe.
class RecordingPreferences {
 public:
  // Settings keys, written by the launcher's and the settings' controls.
  static constexpr std::string_view kMicrophoneSourceKey = "SelectedMicrophoneSource";
  static constexpr std::string_view kCameraSourceKey = "SelectedCameraSource";
  static constexpr std::string_view kSystemAudioKey = "systemAudioEnabled";
  static constexpr std::string_view kStartBeepKey = "recordingStartBeepEnabled";
  // Feature flags; the program never writes them. Absent means on.
  static constexpr std::string_view kEventIndexingFlag = "recording.eventIndexingV1";
  static constexpr std::string_view kNonBlockingCaptureFlag = "recording.nonBlockingCaptureV1";

  // `outputProbe` may be null: the default output is then unknown.
  // `buildInfo` is the program's information dictionary (a JSON object,
  // "CFBundleVersion" holding the build number), or nothing.
  RecordingPreferences(UserDefaults& defaults, std::shared_ptr<const AudioOutputProbe> outputProbe,
                       std::optional<json::Json> buildInfo);

  // On unless the stored source is absent, empty or "off" in any letter case.
  bool isMicrophoneEnabled() const;
  bool isCameraEnabled() const;
  // The stored camera source when the camera is enabled.
  std::optional<std::string> selectedCameraSource() const;
  // The setting, on headphones; on speakers (or an unknown output) only
  // when the microphone is off, which would otherwise record the speakers
  // twice.
  bool isSystemAudioEnabled() const;
  // The stored Boolean; true when nothing or something else is stored.
  bool isStartBeepEnabled() const;
  bool isEventIndexingEnabled() const;
  bool isNonBlockingCaptureEnabled() const;
  // "CFBundleVersion" of the build information when it is a text, else "1".
  std::string currentBuildNumber() const;

  // The build information of this build.
  static json::Json thisBuildInfo();

 private:
  bool isSourceEnabled(std::string_view key) const;
  bool featureFlag(std::string_view key) const;

  UserDefaults& defaults_;
  std::shared_ptr<const AudioOutputProbe> outputProbe_;
  std::optional<json::Json> buildInfo_;
};

}  // namespace quendix
