#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/UserDefaults.h"
#include "launcher/LauncherModel.h"
#include "launcher/OnScreenWindows.h"

namespace quendix::launcher {

// What the launcher opens with next time, kept as plain strings in the
// defaults without registered values: a missing or malformed value means
// nothing is remembered and is left as it is.

namespace defaults_key {
inline constexpr const char* kCaptureMode = "launcherCaptureMode";
inline constexpr const char* kLastTargetKind = "lastRecordingTargetKind";
inline constexpr const char* kAreaRect = "lastRecordingAreaRect";
inline constexpr const char* kAreaDisplayUUID = "launcherAreaDisplayUUID";
inline constexpr const char* kAppBundleID = "lastRecordingAppBundleId";
inline constexpr const char* kAppName = "lastRecordingAppName";
inline constexpr const char* kWindowTitle = "lastRecordingWindowTitle";
inline constexpr const char* kWindowSize = "launcherWindowSize";
}  // namespace defaults_key

// The area in the area selector's coordinates (screen coordinates, y up).
struct RememberedArea {
  BottomLeftOriginRect rect;
  std::string displayUUID;

  bool operator==(const RememberedArea&) const = default;
};

struct RememberedWindow {
  std::string bundleID;
  std::string appName;
  std::string title;
  std::optional<Size> size;

  bool operator==(const RememberedWindow&) const = default;
};

struct RememberedWindowMatch {
  enum class Kind { exact, sameApp };
  Kind kind = Kind::exact;
  OnScreenWindow window;
  // sameApp: the remembered title, else the remembered application's name.
  std::string missingLabel;

  bool operator==(const RememberedWindowMatch&) const = default;
};

CaptureMode rememberedCaptureMode(const UserDefaults& defaults);
void rememberCaptureMode(UserDefaults& defaults, CaptureMode mode);
std::optional<RememberedArea> rememberedArea(const UserDefaults& defaults);
void rememberArea(UserDefaults& defaults, const RememberedArea& area);
std::optional<RememberedWindow> rememberedWindow(const UserDefaults& defaults);
void rememberWindow(UserDefaults& defaults, const RememberedWindow& window);
// The remembered window among `windows` (listing order), else the best
// window of its application; nothing when the application shows none that
// can be recorded.
std::optional<RememberedWindowMatch> matchRememberedWindow(
    const UserDefaults& defaults, const std::vector<OnScreenWindow>& windows);

// The caption under the app-sound row while speakers play what the
// microphone hears.
std::string appSoundCaption();

}  // namespace quendix::launcher
