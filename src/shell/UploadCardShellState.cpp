#include "shell/UploadCardShellState.h"

#include "shell/RecentRecordingsStore.h"

namespace quendix {

UploadCardShellState uploadCardShellState(AppStateModel& model, RecentRecordingsStore& recents) {
  return {.setAppUploadProgress =
              [&model](std::optional<double> progress) {
                model.setUploadProgress(progress);
                model.applyLiveState();
              },
          .addRecentRecording =
              [&recents](const std::string& id, const std::string& title,
                         std::optional<int> durationSeconds,
                         const std::string& url) { recents.add(id, title, durationSeconds, url); }};
}

}  // namespace quendix
