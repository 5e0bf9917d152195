#include "shell/SetupPermission.h"

namespace quendix {

const std::array<SetupPermission, 5>& allSetupPermissions() {
  static constexpr std::array<SetupPermission, 5> kAll = {
      SetupPermission::screenRecording, SetupPermission::accessibility,
      SetupPermission::inputMonitoring, SetupPermission::microphone, SetupPermission::camera};
  return kAll;
}

std::string_view rawValue(SetupPermission permission) {
  switch (permission) {
    case SetupPermission::screenRecording:
      return "screenRecording";
    case SetupPermission::accessibility:
      return "accessibility";
    case SetupPermission::inputMonitoring:
      return "inputMonitoring";
    case SetupPermission::microphone:
      return "microphone";
    case SetupPermission::camera:
      return "camera";
  }
  return {};
}

std::optional<SetupPermission> setupPermissionFromRawValue(std::string_view raw) {
  for (auto permission : allSetupPermissions())
    if (rawValue(permission) == raw) return permission;
  return std::nullopt;
}

std::string systemName(SetupPermission permission) {
  switch (permission) {
    case SetupPermission::screenRecording:
      return "Screen Recording";
    case SetupPermission::accessibility:
      return "Accessibility";
    case SetupPermission::inputMonitoring:
      return "Input Monitoring";
    case SetupPermission::microphone:
      return "Microphone";
    case SetupPermission::camera:
      return "Camera";
  }
  return {};
}

std::string reason(SetupPermission permission) {
  switch (permission) {
    case SetupPermission::screenRecording:
      return "Lets Quendix record your screen.";
    case SetupPermission::accessibility:
      return "Brings windows forward and shows which one you work in.";
    case SetupPermission::inputMonitoring:
      return "Turns your clicks and typing into steps.";
    case SetupPermission::microphone:
      return "Records your voice. You can turn it off per recording.";
    case SetupPermission::camera:
      return "Adds your face in a bubble. Off unless you choose it.";
  }
  return {};
}

std::string spokenText(SetupPermissionStatus status) {
  switch (status) {
    case SetupPermissionStatus::checking:
      return "checking";
    case SetupPermissionStatus::allowed:
      return "allowed";
    case SetupPermissionStatus::notAllowed:
      return "not allowed";
    case SetupPermissionStatus::turnedOff:
      return "turned off";
    case SetupPermissionStatus::needsRestart:
      return "allowed, Quendix needs to restart to use it";
  }
  return {};
}

}  // namespace quendix
