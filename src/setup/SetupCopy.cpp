#include "setup/SetupCopy.h"

namespace quendix::setup::SetupCopy {

const std::vector<Detail>& agreementDetails() {
  static const std::vector<Detail> details{
      {"What’s recorded",
       "The screen, window or area you choose. Your clicks, scrolling and the keys you press, "
       "including typed text. Your microphone, camera and app sound, only if you turn them on."},
      {"Typed text",
       "Before typed text is uploaded, some characters are replaced with *. Keys typed into "
       "password fields can’t be told apart, so pause the recording before typing a password."},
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
      return "Quendix records the screen through the X display. It only records while you’re "
             "recording, and only what you choose.";
    case SetupPermission::accessibility:
      return "Lets Quendix bring the window you record to the front and resize it, and see which "
             "window you use, so your steps get the right names.";
    case SetupPermission::inputMonitoring:
      return "Lets Quendix notice your clicks and typing while you record, to turn them into the "
             "steps of your guide. Nothing is collected when you’re not recording. Keys typed "
             "into password fields are recorded like any others.";
    case SetupPermission::microphone:
    case SetupPermission::camera:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string permissionProblem(SetupPermission permission) {
  switch (permission) {
    case SetupPermission::screenRecording:
      return "Quendix can’t reach an X display. Start it in an X11 session.";
    case SetupPermission::accessibility:
      return "Quendix can’t control windows. Use a window manager that supports EWMH, with XTEST.";
    case SetupPermission::inputMonitoring:
      return "Quendix can’t follow clicks and typing. Check that the X server has XInput.";
    case SetupPermission::microphone:
      return "Quendix can’t reach PulseAudio. Start it, then check again.";
    case SetupPermission::camera:
      return "No camera opens. Plug one in, or check that you may use /dev/video*.";
  }
  return {};
}

std::string permissionSubtitle(SetupPermission permission, SetupPermissionStatus status) {
  switch (status) {
    case SetupPermissionStatus::notAllowed:
    case SetupPermissionStatus::turnedOff:
      return permissionProblem(permission);
    case SetupPermissionStatus::needsRestart:
      return "Allowed. Quendix needs to restart to use it.";
    default:
      return reason(permission);
  }
}

std::string permissionSpokenLabel(SetupPermission permission, SetupPermissionStatus status) {
  const bool failed =
      status == SetupPermissionStatus::notAllowed || status == SetupPermissionStatus::turnedOff;
  // A microphone or camera out of reach is missing, not refused.
  const std::string state = isOptional(permission) && status == SetupPermissionStatus::notAllowed
                                ? "not available"
                                : spokenText(status);
  return systemName(permission) + (isOptional(permission) ? ", optional, " : ", required, ") +
         state + ". " + (failed ? permissionProblem(permission) + " " : "") + reason(permission);
}

}  // namespace quendix::setup::SetupCopy
