#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/APIResult.h"
#include "api/BaseAPIService.h"
#include "foundation/Json.h"
#include "platform/http/HttpResponse.h"
#include "platform/http/HttpResponseRecord.h"
#include "upload/records/CompanionUploadUrls.h"
#include "upload/records/CompleteRecordingData.h"
#include "upload/records/CompleteRecordingInput.h"
#include "upload/records/MainVideoCompleteData.h"
#include "upload/records/MainVideoPartUrl.h"
#include "upload/records/MainVideoPartUrlsData.h"
#include "upload/MultipartUploadEndpoints.h"
#include "upload/records/MultipartUploadHandle.h"
#include "upload/records/MultipartUploadKind.h"
#include "upload/records/RefreshUploadTargetsData.h"
#include "upload/records/StartRecordingData.h"
#include "upload/records/UploadUrlInfo.h"
#include "upload/records/UploadedPart.h"

namespace quendix {

// The client of the service's recording endpoints, all under
// {api}/app/team/{teamId}/recording/v2/: start, restart and cancel a
// recording; part URLs, completion and abort of the videos' multipart
// uploads; the upload-target refresh; completion of a recording and the
// failure report. Also sends whole files to presigned storage addresses.
//
// It holds no per-recording state: every call is given the team id and,
// where it applies, the recording id. Ids go into paths percent-encoded,
// so an id can never reach another path. The JSON calls go through the
// request pipeline of `BaseAPIService` (bearer token, status mapping,
// token refresh, transport retries); this class builds URL and body and
// judges the envelope: a pipeline error is passed on unchanged; "success"
// false or unusable data becomes `serverError` with the envelope's message,
// else a fixed text of the call.
//
// Blocking calls wait for their answer, which the pipeline delivers on the
// main queue: call them from a task, never from the main thread (they
// throw there). They do not react to cancellation: once sent, a call ends
// when its answer arrives. Thread-safe; several calls may run at once.
class RecordingAPIService : public BaseAPIService, public MultipartUploadEndpoints {
 public:
  using UploadUrlInfo = quendix::UploadUrlInfo;
  using MultipartUploadHandle = quendix::MultipartUploadHandle;
  using CompanionUploadUrls = quendix::CompanionUploadUrls;
  using StartRecordingData = quendix::StartRecordingData;
  using RefreshUploadTargetsData = quendix::RefreshUploadTargetsData;
  using MainVideoPartUrl = quendix::MainVideoPartUrl;
  using MainVideoPartUrlsData = quendix::MainVideoPartUrlsData;
  using UploadedPart = quendix::UploadedPart;
  using MainVideoCompleteData = quendix::MainVideoCompleteData;
  using CompleteRecordingData = quendix::CompleteRecordingData;
  using MultipartUploadKind = quendix::MultipartUploadKind;
  using CompleteRecordingInput = quendix::CompleteRecordingInput;
  using ExtraParameters = json::Json::object_t;

  // What the calls read of the rest of the program, resolved at each call.
  // Each may be called from any thread.
  struct Neighbours {
    // The application's short version; nothing when unknown ("0.0.0" is
    // sent then).
    std::function<std::optional<std::string>()> appShortVersion;
    // The build number as text ("1" when unknown).
    std::function<std::string()> currentBuildNumber;
    std::function<bool()> isMicrophoneEnabled;
    std::function<bool()> isCameraEnabled;
    // The user default "systemAudioEnabled" (false when unset).
    std::function<bool()> systemAudioEnabled;
    // The project id of a web link's hand-off, copied under the workspace
    // store's lock; nothing when there is no hand-off or it names none.
    std::function<std::optional<std::string>()> handOffProjectId;
    // Shows the completion's workspace notice together with any notice
    // kept from the recording's start (called on every successful
    // completion, also with no message).
    std::function<void(std::optional<std::string> message)> showWorkspaceNotice;
  };

  RecordingAPIService(std::shared_ptr<APIEnvironment> environment, Neighbours neighbours);

  // --- Start, restart, cancel -------------------------------------------

  // Opens a recording before capture begins. Throws `missingData` "Team ID
  // is required" without sending for an empty team id; `serverError` with
  // the envelope's message, else "Could not start recording - invalid
  // response", when the answer is not a success with usable data.
  //
  // `opened` runs with a usable answer the moment it is decoded, on the
  // queue that decodes it, before the answer is logged or handed back: a
  // program killed any time after that leaves what it wrote there. What it
  // throws is logged and does not fail the start.
  using Opened = std::function<void(const StartRecordingData&)>;
  StartRecordingData start(const std::string& teamId, const std::string& recordingType,
                           const std::string& recordingTypeDetails,
                           const std::optional<ExtraParameters>& extraParameters = std::nullopt,
                           const Opened& opened = {});
  // Both throw `missingData` "Team ID and recording ID are required" for an
  // empty id, without sending.
  void restart(const std::string& teamId, const std::string& recordingId);
  void cancel(const std::string& teamId, const std::string& recordingId);
  // POST without a body; returns when the envelope reports success, else
  // throws `serverError` (the message, else "Request failed").
  void voidPost(const std::string& url);

  // --- Multipart uploads ------------------------------------------------

  std::vector<MainVideoPartUrl> requestMultipartPartUrls(
      MultipartUploadKind kind, const std::string& teamId, const std::string& recordingId,
      const std::string& uploadId, const std::string& s3Key,
      const std::vector<std::int64_t>& partNumbers) override;
  // Sorts the parts by number (stable). Throws `missingData` "At least one
  // uploaded part is required" for none, without sending. Returns the
  // answer's key, or `s3Key` when the answer has no data.
  std::string completeMultipart(MultipartUploadKind kind, const std::string& teamId,
                                const std::string& recordingId, const std::string& uploadId,
                                const std::string& s3Key, std::vector<UploadedPart> parts) override;
  // Best effort: never throws; a failure is logged as a warning.
  void abortMultipart(MultipartUploadKind kind, const std::string& teamId,
                      const std::string& recordingId, const std::string& uploadId,
                      const std::string& s3Key);
  RefreshUploadTargetsData refreshUploadTargets(const std::string& teamId,
                                                const std::string& recordingId);
  HttpSession& storageSession() const override { return uploadSession(); }

  // --- Presigned PUT ----------------------------------------------------

  // Streams the file from disk as the body of one PUT to the target's
  // presigned address, with the single header "Content-Type" and no token.
  // `onProgress`, when given, gets the share of the file sent, on the main
  // queue. One attempt, no retry. Throws `custom` "Invalid presigned URL"
  // (or the refusal of an address that is not https) without sending,
  // `networkError` for a transport failure, an unreadable file or a status
  // outside 200-299, `invalidResponse` without an answer.
  void putFile(const std::filesystem::path& fileUrl, const UploadUrlInfo& uploadInfo,
               const std::string& contentType, std::function<void(double)> onProgress = {});
  // The judgement of a PUT's outcome shared with the part uploads: the
  // HTTP response for a status of 200-299, else the error above.
  static APIResult<HttpResponse> validatePutResponse(const HttpResponseRecord& record);

  // --- Completion and failure report ------------------------------------

  // Completes a recording whose files are all in storage; returns the
  // editor address. Throws `serverError` (the message, else "Failed to
  // complete recording") unless the answer succeeds with an `edit_url`
  // that parses as an address.
  std::string complete(const std::string& teamId, const std::string& recordingId,
                       const CompleteRecordingInput& input);
  // Sends the report and returns at once; the outcome is dropped. Nothing
  // is sent for an empty id. The message is cut to its first 2000
  // user-perceived characters.
  void reportFailure(const std::string& teamId, const std::string& recordingId,
                     const std::string& errorMessage,
                     const std::optional<std::string>& errorPhase = std::nullopt,
                     const std::optional<std::string>& logData = std::nullopt);

  // The bodies as sent, for the calls above and for tests.
  json::Json startBody(const std::string& recordingType, const std::string& recordingTypeDetails,
                       const std::optional<ExtraParameters>& extraParameters) const;
  static json::Json completeBody(const CompleteRecordingInput& input);
  json::Json failureReportBody(const std::string& errorMessage,
                               const std::optional<std::string>& errorPhase,
                               const std::optional<std::string>& logData) const;

  // "{api}/app/team/<team>/recording/v2" with the team id encoded as one
  // path segment.
  std::string recordingsBase(const std::string& teamId) const;
  // The longest failure message sent, in user-perceived characters.
  static constexpr std::size_t kMaxFailureMessageCharacters = 2000;
  // The first `limit` user-perceived characters of `text`.
  static std::string prefixCharacters(const std::string& text, std::size_t limit);

 private:
  std::string recordingPath(const std::string& teamId, const std::string& recordingId) const;
  std::string appVersion() const;

  Neighbours neighbours_;
};

}  // namespace quendix
