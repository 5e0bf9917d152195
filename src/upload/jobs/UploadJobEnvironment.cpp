#include "upload/jobs/UploadJobEnvironment.h"

#include "logging/PortCheck.h"

namespace quendix {

bool isLiveRecordingPhase(std::optional<RecordingSession::Phase> phase) {
  using P = RecordingSession::Phase;
  return phase && (*phase == P::preparing || *phase == P::countdown || *phase == P::recording ||
                   *phase == P::paused || *phase == P::finishing);
}

std::vector<std::string> UploadJobEnvironment::ProgramShell::missing() const {
  return PortCheck()
      .require(announce, "announce")
      .require(copyToPasteboard, "copyToPasteboard")
      .require(isSetupWindowVisible, "isSetupWindowVisible")
      .require(showSetupWindow, "showSetupWindow")
      .require(showSignInWindow, "showSignInWindow")
      .require(showFile, "showFile")
      .require(setAppUploadProgress, "setAppUploadProgress")
      .require(addRecentRecording, "addRecentRecording")
      .require(deviceKind, "deviceKind")
      .require(shortDate, "shortDate")
      .missing();
}

}  // namespace quendix
