#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quendix {

// The five permission rows of the setup window, the settings and the
// launcher, in the order of every list.
enum class SetupPermission { screenRecording, accessibility, inputMonitoring, microphone, camera };

enum class SetupPermissionStatus {
  checking,     // not yet determined by a refresh
  allowed,      // usable now
  notAllowed,   // not granted, or never asked
  turnedOff,    // switched off by the user or a policy (microphone and camera)
  needsRestart  // granted, but this process cannot use it yet (input monitoring)
};

const std::array<SetupPermission, 5>& allSetupPermissions();
// "screenRecording" …; also the row's id.
std::string_view rawValue(SetupPermission permission);
std::optional<SetupPermission> setupPermissionFromRawValue(std::string_view raw);
// The permission's name as the desktop's settings show it.
std::string systemName(SetupPermission permission);
// The row's subtitle: why the program needs it.
std::string reason(SetupPermission permission);
// What a screen reader says after the permission's name.
std::string spokenText(SetupPermissionStatus status);

}  // namespace quendix
