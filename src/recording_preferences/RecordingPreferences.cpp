#include "recording_preferences/RecordingPreferences.h"

#include <algorithm>
#include <cctype>

#include "foundation/AppBuildInfo.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "recording_preferences/AudioOutputProbe.h"

namespace quendix {

RecordingPreferences::RecordingPreferences(UserDefaults& defaults,
                                           std::shared_ptr<const AudioOutputProbe> outputProbe,
                                           std::optional<json::Json> buildInfo)
    : defaults_(defaults), outputProbe_(std::move(outputProbe)), buildInfo_(std::move(buildInfo)) {}

json::Json RecordingPreferences::thisBuildInfo() {
  return json::Json{{"CFBundleShortVersionString", AppBuildInfo::version()},
                    {"CFBundleVersion", AppBuildInfo::buildNumber().value_or("")}};
}

bool RecordingPreferences::isSourceEnabled(std::string_view key) const {
  std::optional<std::string> source = defaults_.stringForKey(std::string(key));
  return source && !source->empty() && !equalsIgnoringAsciiCase(*source, "off");
}

bool RecordingPreferences::isMicrophoneEnabled() const {
  return isSourceEnabled(kMicrophoneSourceKey);
}

bool RecordingPreferences::isCameraEnabled() const {
  return isSourceEnabled(kCameraSourceKey);
}

std::optional<std::string> RecordingPreferences::selectedCameraSource() const {
  if (!isCameraEnabled()) return std::nullopt;
  return defaults_.stringForKey(std::string(kCameraSourceKey));
}

bool RecordingPreferences::isSystemAudioEnabled() const {
  // System audio comes from the sound server's monitor of the output, which
  // every supported system offers, so no system-version gate applies.
  if (!defaults_.boolForKey(std::string(kSystemAudioKey))) return false;
  std::optional<bool> headphones =
      outputProbe_ ? outputProbe_->defaultOutputIsHeadphones() : std::nullopt;
  if (headphones == true) return true;
  return !isMicrophoneEnabled();
}

bool RecordingPreferences::isStartBeepEnabled() const {
  std::optional<DefaultsValue> stored = defaults_.object(std::string(kStartBeepKey));
  if (!stored || stored->type() != DefaultsValue::Type::boolean) return true;
  return *stored->asBool();
}

bool RecordingPreferences::featureFlag(std::string_view key) const {
  if (!defaults_.object(std::string(key))) return true;
  return defaults_.boolForKey(std::string(key));
}

bool RecordingPreferences::isEventIndexingEnabled() const {
  return featureFlag(kEventIndexingFlag);
}

bool RecordingPreferences::isNonBlockingCaptureEnabled() const {
  return featureFlag(kNonBlockingCaptureFlag);
}

std::string RecordingPreferences::currentBuildNumber() const {
  if (buildInfo_ && buildInfo_->is_object()) {
    auto it = buildInfo_->find("CFBundleVersion");
    if (it != buildInfo_->end() && it->is_string()) return it->get<std::string>();
  }
  return "1";
}

}  // namespace quendix
