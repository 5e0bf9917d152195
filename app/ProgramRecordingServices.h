#pragma once

#include <functional>

#include "ProgramEngine.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "foundation/Required.h"

namespace quendix::app {
class ProgramAccount;
}  // namespace quendix::app

namespace quendix {

class RecordingTimeLimitMonitor;

// The program's objects behind the recording manager's services: the
// workspace store and the sign-in of `account`, the time limit, and the
// program's `uploads` (the temporary folders, the recording service, the
// pending-upload store and the upload cards). Made once by the program,
// before the screen and device recordings that share it.
class ProgramRecordingServices final : public RecordingServices {
 public:
  struct Ports {
    // The program's time-limit monitor, which comes with the bar, made after
    // these services; reached at each recording's start.
    Required<std::function<RecordingTimeLimitMonitor&()>> timeLimit;
    // The notice of a recording too short to keep, on the upload cards'
    // panels (above this layer).
    Required<std::function<void()>> showTooShortNotice;
  };
  // `account` outlives the services.
  ProgramRecordingServices(app::ProgramAccount& account, app::ProgramUploads uploads, Ports ports)
      : account_(account), uploads_(std::move(uploads)), ports_(std::move(ports)) {}

  void showTooShortNotice() override;
  std::optional<WorkspaceTargetStore::HandOff> handOff() override;
  void clearHandOff() override;
  std::optional<std::string> signedInUserId() override;
  void writeSessionMarker(const RecordingSessionMarker& marker) override;
  void removeRecordingDirectory(const std::string& recordingId) override;
  void cleanupTempFiles(const std::string& recordingId) override;
  void abortMultipart(MultipartUploadKind kind, const std::string& teamId,
                      const std::string& recordingId, const MultipartUploadHandle& upload) override;
  void startTimeLimit() override;
  void resetTimeLimitForNewTake() override;
  bool preserveLocalCopy(const RecordingUploadContext& context, const MediaFiles& files,
                         const std::optional<std::string>& awaitingDecisionReason) override;
  void setAwaitingDecisionReason(const std::optional<std::string>& reason,
                                 const std::string& recordingId) override;
  void removeLocalCopy(const std::string& recordingId) override;
  void enqueueUpload(std::shared_ptr<RecordingUploadContext> context, MediaFiles files) override;
  bool askToUpload(const std::shared_ptr<RecordingUploadContext>& context,
                   const std::filesystem::path& video, const std::string& reason) override;

 private:
  app::ProgramAccount& account_;
  const app::ProgramUploads uploads_;
  Ports ports_;
};

}  // namespace quendix
