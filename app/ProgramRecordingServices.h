#pragma once

#include "Services/Recording/RecordingManagerServices.h"

namespace quendix::app {
class ProgramAccount;
}  // namespace quendix::app

namespace quendix {

// The program's objects behind the recording manager's services: the
// workspace store and the sign-in of `account`, the temporary folders, the recording
// service, the time limit, the pending-upload store and the upload cards.
// The too-short notice belongs to the upload cards' panels, above this
// layer: the program gives it in a subclass.
class ProgramRecordingServices : public RecordingServices {
 public:
  // `account` outlives the services.
  explicit ProgramRecordingServices(app::ProgramAccount& account) : account_(account) {}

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
};

}  // namespace quendix
