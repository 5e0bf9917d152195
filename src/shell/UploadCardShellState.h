#pragma once

#include "shell/AppStateModel.h"
#include "upload/jobs/UploadJobEnvironment.h"

namespace quendix {

class RecentRecordingsStore;

// The upload cards' entries that land in the shell's state: the running
// upload's share, which the status item shows, and each finished upload,
// which the recent list shows. `model` and `recents` must outlive the cards.
struct UploadCardShellState {
  decltype(UploadJobEnvironment::ProgramShell::setAppUploadProgress) setAppUploadProgress;
  decltype(UploadJobEnvironment::ProgramShell::addRecentRecording) addRecentRecording;
};
UploadCardShellState uploadCardShellState(AppStateModel& model, RecentRecordingsStore& recents);

}  // namespace quendix
