#include "ProgramRecordingServices.h"

#include "ProgramAccount.h"
#include "account/AuthService.h"
#include "foundation/DispatchQueue.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingTimeLimitMonitor.h"
#include "upload/RecordingAPIService.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadStore.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

std::optional<WorkspaceTargetStore::HandOff> ProgramRecordingServices::handOff() {
  return account_.workspaces().currentHandOff();
}

void ProgramRecordingServices::clearHandOff() {
  account_.workspaces().clearHandOff();
}

std::optional<std::string> ProgramRecordingServices::signedInUserId() {
  return account_.auth().userId();
}

void ProgramRecordingServices::writeSessionMarker(const RecordingSessionMarker& marker) {
  uploads_.tempFiles.get()->writeSessionMarker(marker);
}

void ProgramRecordingServices::removeRecordingDirectory(const std::string& recordingId) {
  uploads_.tempFiles.get()->removeRecordingDirectory(recordingId);
}

void ProgramRecordingServices::cleanupTempFiles(const std::string& recordingId) {
  uploads_.tempFiles.get()->cleanupTempFiles(recordingId);
}

void ProgramRecordingServices::abortMultipart(MultipartUploadKind kind, const std::string& teamId,
                                              const std::string& recordingId,
                                              const MultipartUploadHandle& upload) {
  uploads_.service.get()->abortMultipart(kind, teamId, recordingId, upload.upload_id,
                                         upload.s3_key);
}

void ProgramRecordingServices::startTimeLimit() {
  ports_.timeLimit().start();
}

void ProgramRecordingServices::resetTimeLimitForNewTake() {
  ports_.timeLimit().resetForNewTake();
}

void ProgramRecordingServices::showTooShortNotice() {
  ports_.showTooShortNotice();
}

bool ProgramRecordingServices::preserveLocalCopy(
    const RecordingUploadContext& context, const MediaFiles& files,
    const std::optional<std::string>& awaitingDecisionReason) {
  return uploads_.store.get()->preserve(context, files.video, files.spokenAudio,
                                        files.microphoneAudio, awaitingDecisionReason);
}

void ProgramRecordingServices::setAwaitingDecisionReason(const std::optional<std::string>& reason,
                                                         const std::string& recordingId) {
  uploads_.store.get()->setAwaitingDecisionReason(reason, recordingId);
}

void ProgramRecordingServices::removeLocalCopy(const std::string& recordingId) {
  uploads_.store.get()->remove(recordingId);
}

void ProgramRecordingServices::enqueueUpload(std::shared_ptr<RecordingUploadContext> context,
                                             MediaFiles files) {
  // One turn of the main queue, where the controller lives, before the
  // upload starts.
  DispatchQueue::main().async(
      [cards = uploads_.cards.get(), context = std::move(context), files = std::move(files)] {
        cards->upload(context, files.video, files.spokenAudio, files.microphoneAudio);
      });
}

bool ProgramRecordingServices::askToUpload(const std::shared_ptr<RecordingUploadContext>& context,
                                           const std::filesystem::path& video,
                                           const std::string& reason) {
  return uploads_.cards.get()->askToUploadAndWait(context, video, reason);
}

}  // namespace quendix
