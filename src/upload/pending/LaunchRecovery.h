#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Required.h"
#include "recording_files/PendingUploadRecovery.h"

namespace quendix {

// The pending-upload store as the program's temporary-folder sweeps reach
// it. A folder that holds a recorded video goes to the store. A folder
// without one belongs to a recording the service opened whose capture
// never began (the program ended during the countdown, or before the first
// picture): nothing can be kept, but the recording stays open on the
// service until it is cancelled there. Its folder waits for that cancel,
// so a launch without network tries again at the next one.
//
//   auto recovery = std::make_shared<LaunchRecovery>(ports);
//   tempFiles.setPendingUploadStore(recovery);
//   tempFiles.recoverOrRemoveRecordingTempDirectories();
//   Task<>::detached([recovery](auto) { recovery->cancelUncapturedRecordings(); });
//
// Thread-safe.
class LaunchRecovery final : public PendingUploadRecovery {
 public:
  struct Ports {
    Required<std::shared_ptr<PendingUploadRecovery>> store;
    // Cancels the recording on the service; throws when that did not
    // happen (an APIError tells a refusal from a failure a retry may cure).
    Required<std::function<void(const std::string& teamId, const std::string& recordingId)>>
        cancelOnService;
    // Removes the recording's temporary folder.
    Required<std::function<void(const std::string& recordingId)>> removeFolder;
  };

  explicit LaunchRecovery(Ports ports);

  bool hasLocalCopy(const std::string& recordingId) override;
  // False, leaving the folder, for a recording without a recorded video
  // and without a local copy: it waits for `cancelUncapturedRecordings`.
  bool recoverInterruptedRecording(const RecordingSessionMarker& marker,
                                   const std::filesystem::path& directory) override;

  // Cancels on the service every recording the sweeps found never captured
  // and removes its folder, unless the cancel failed in a way a later try
  // may cure (no network, a service error, signed out). Blocks on the
  // service: call it from a task, after the launch sweep.
  void cancelUncapturedRecordings();

 private:
  const Ports ports_;
  std::mutex lock_;  // guards uncaptured_
  std::vector<RecordingSessionMarker> uncaptured_;
};

}  // namespace quendix
