#include "ProgramRecovery.h"

#include <memory>
#include <string>

#include "foundation/Task.h"
#include "recording_files/TempFileManager.h"
#include "upload/RecordingAPIService.h"
#include "upload/pending/LaunchRecovery.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {

void recoverInterruptedRecordings() {
  auto recovery = std::make_shared<LaunchRecovery>(
      LaunchRecovery::Ports{PendingUploadStore::sharedHandle(),
                            [](const std::string& teamId, const std::string& recordingId) {
                              RecordingAPIService::shared().cancel(teamId, recordingId);
                            },
                            [](const std::string& recordingId) {
                              TempFileManager::shared().removeRecordingDirectory(recordingId);
                            }});
  // The manager keeps it for the termination sweep too.
  TempFileManager::shared().setPendingUploadStore(recovery);
  TempFileManager::shared().recoverOrRemoveRecordingTempDirectories();
  Task<>::detached([recovery](std::stop_token) { recovery->cancelUncapturedRecordings(); });
}

}  // namespace quendix::app
