#include "shell/UploadCardShellState.h"

#include "shell/RecentRecordingsStore.h"

namespace quendix {

void fillUploadCardShellState(UploadJobEnvironment::ProgramShell& shell, AppStateModel& model,
                              RecentRecordingsStore& recents) {
  shell.setAppUploadProgress = [&model](std::optional<double> progress) {
    model.setUploadProgress(progress);
    model.applyLiveState();
  };
  shell.addRecentRecording = [&recents](const std::string& id, const std::string& title,
                                        std::optional<int> durationSeconds,
                                        const std::string& url) {
    recents.add(id, title, durationSeconds, url);
  };
}

}  // namespace quendix
