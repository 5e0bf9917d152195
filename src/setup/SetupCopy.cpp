#include "setup/SetupCopy.h"

#include "shell/ShellConfirm.h"

namespace quendix::setup::SetupCopy {

const std::vector<Detail>& agreementDetails() {
  static const std::vector<Detail> details{
      {"What’s recorded",
       "The screen, window or area you choose. Your clicks, scrolling and the keys you press, "
       "including typed text. Your microphone, camera and app sound, only if you turn them on."},
      {"Typed text",
       "Before typed text is uploaded, some characters are replaced with *. Password fields and "
       "secure input are never recorded."},
      {"When",
       "Only while a recording runs. Quendix doesn’t capture any of this when you’re not "
       "recording."},
      {"Where it goes",
       "It uploads to your Quendix workspace, where it’s used to make your recording and its "
       "steps."},
  };
  return details;
}

bool isOptional(SetupPermission permission) {
  return permission == SetupPermission::microphone || permission == SetupPermission::camera;
}

std::optional<std::string> permissionInfo(SetupPermission permission) {
  switch (permission) {
    case SetupPermission::screenRecording:
      return "macOS asks for this before any app can record the screen. Quendix only records "
             "while you’re recording, and only what you choose.";
    case SetupPermission::accessibility:
      return "Lets Quendix see which window and button you use, so your steps get the right "
             "names, and tell when you’re in a password field so it can leave it out.";
    case SetupPermission::inputMonitoring:
      return "Lets Quendix notice your clicks and typing while you record, to turn them into the "
             "steps of your guide. Nothing is collected when you’re not recording, and password "
             "fields are skipped.";
    case SetupPermission::microphone:
    case SetupPermission::camera:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string permissionSubtitle(SetupPermission permission, SetupPermissionStatus status) {
  switch (status) {
    case SetupPermissionStatus::turnedOff:
      return "Turned off in " + ShellConfirm::systemSettingsName() + ".";
    case SetupPermissionStatus::needsRestart:
      return "Allowed. Quendix needs to restart to use it.";
    default:
      return reason(permission);
  }
}

std::string permissionSpokenLabel(SetupPermission permission, SetupPermissionStatus status) {
  return systemName(permission) + (isOptional(permission) ? ", optional, " : ", required, ") +
         spokenText(status) + ". " + reason(permission);
}

}  // namespace quendix::setup::SetupCopy
