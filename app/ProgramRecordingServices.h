#pragma once

#include "ProgramEngine.h"
#include "Services/Recording/RecordingManagerServices.h"

namespace quendix {

// The program's objects behind the recording manager's services: the
// workspace store and the sign-in, the time limit, and the program's
// `uploads` (the temporary folders, the recording service, the
// pending-upload store and the upload cards). The too-short notice belongs
// to the upload cards' panels, above this layer: the program gives it in a
// subclass.
class ProgramRecordingServices : public RecordingServices {
 public:
  explicit ProgramRecordingServices(app::ProgramUploads uploads) : uploads_(std::move(uploads)) {}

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
  const app::ProgramUploads uploads_;
};

}  // namespace quendix
