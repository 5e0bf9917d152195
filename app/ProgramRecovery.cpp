#include "ProgramRecovery.h"

#include <memory>
#include <string>

#include "ProgramEngine.h"
#include "foundation/Task.h"
#include "recording_files/TempFileManager.h"
#include "upload/RecordingAPIService.h"
#include "upload/pending/LaunchRecovery.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {

void recoverInterruptedRecordings(const ProgramUploads& uploads) {
  const auto& tempFiles = uploads.tempFiles.get();
  auto recovery = std::make_shared<LaunchRecovery>(LaunchRecovery::Ports{
      uploads.store.get(),
      [service = uploads.service.get()](const std::string& teamId, const std::string& recordingId) {
        service->cancel(teamId, recordingId);
      },
      [tempFiles](const std::string& recordingId) {
        tempFiles->removeRecordingDirectory(recordingId);
      }});
  // The manager keeps it for the termination sweep too.
  tempFiles->setPendingUploadStore(recovery);
  tempFiles->recoverOrRemoveRecordingTempDirectories();
  Task<>::detached([recovery](std::stop_token) { recovery->cancelUncapturedRecordings(); });
}

}  // namespace quendix::app
