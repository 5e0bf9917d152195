#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "events/normalization/EventCompanionFiles.h"
#include "events/normalization/EventJsonFileWriter.h"
#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/SegmentRawEventsService.h"
#include "foundation/Clock.h"
#include "platform/files/MediaFileDuration.h"
#include "recording_files/TempFileManager.h"
#include "upload/completion/CompletionProgressPresenter.h"
#include "upload/completion/RecordingCompletionContext.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/multipart/MultipartUploadState.h"
#include "upload/pending/RecordingUploadContext.h"
#include "upload/records/CompleteRecordingInput.h"
#include "upload/records/UploadUrlInfo.h"

namespace quendix {

class RecordingAPIService;

// Turns a stopped recording into a finished recording on the service. One
// run (`handleRecordingCompletion`) checks what it was given, measures the
// main video, writes events.json, normalized-events.json and segments.json
// into the recording's temporary folder, uploads every companion file to
// its presigned address, finishes the main, AI-inference and camera video
// uploads at the same time, completes the recording and returns the editor
// address. Progress and upload speed go to the caller's handlers.
//
//   RecordingCompletion completion(
//       RecordingCompletion::Environment::over(api, durations, tempFiles));
//   auto editUrl = completion.handleRecordingCompletion(
//       context, video, spoken, microphone,
//       [](double fraction, const std::string& text) { ... },
//       [](const std::string& speed) { ... });
//
// Order: the JSON files are written before any upload; every companion
// upload has finished before the first video is finalised; the complete
// call waits for all three video tasks; the temporary folder is deleted
// only after the service accepted the complete call. A failed run reports
// no further progress, deletes nothing and throws its first fatal error
// unchanged; it can be run again on the same context (videos whose uploads
// the first run completed are not sent again; those whose live sessions it
// took without completing them are uploaded in one batch).
//
// Not fatal: a missing AI-inference upload target or file, any failure of
// the AI-inference upload (logged, counted by the metric
// "recording.ai_inference.upload_failed"), a failed live finish of the main
// video (a batch upload follows), a live upload given up because its file
// changed (any of the three videos then goes up in one batch).
//
// Threads: a run blocks its calling task (never the main thread); it keeps
// no state between runs, so one instance serves any number of runs. The
// handlers are called from the run's thread and from the main video
// uploader's threads; `progressHandler` calls are serialised (see
// CompletionProgressPresenter), `speedHandler` calls are not.
class RecordingCompletion : public EventJsonFileWriter {
 public:
  using CompletionContext = RecordingCompletionContext;
  using CompanionFiles = EventCompanionFiles::Urls;
  using ProgressHandler = CompletionProgressPresenter::Handler;
  using SpeedHandler = std::function<void(const std::string& speed)>;

  // One multipart upload done in a single pass from a finished file.
  struct BatchUpload {
    std::string teamId;
    std::string recordingId;
    std::string uploadId;
    std::string s3Key;
    std::filesystem::path file;
  };

  // The collaborators of a run; `over()` gives the real ones, tests
  // replace them.
  struct Environment {
    // PUT of a whole file to a presigned address; throws on failure.
    std::function<void(const std::filesystem::path& file, const UploadUrlInfo& target,
                       const std::string& contentType)>
        putFile;
    // The service's complete call; returns the editor address.
    std::function<std::string(const std::string& teamId, const std::string& recordingId,
                              const CompleteRecordingInput& input)>
        complete;
    // Finishes a live session; returns the storage key. A stop ends it
    // early without completing the upload.
    std::function<std::string(LiveMultipartUploadSession& session,
                              std::function<void(double)> onProgress, std::stop_token stop)>
        finalizeLiveSession;
    // Stops a live session's polling without finishing it.
    std::function<void(LiveMultipartUploadSession& session)> cancelPolling;
    // Uploads a finished file in one batch; returns the storage key.
    std::function<std::string(const BatchUpload& upload, std::function<void(double)> onProgress,
                              std::stop_token stop)>
        batchUpload;
    std::shared_ptr<MediaFileDuration> durations;
    // Places the JSON files and deletes the folder after success.
    TempFileManager* tempFiles = nullptr;
    EventNormalizationService::Environment normalization;
    SegmentRawEventsService::IndexingFlag isEventIndexingEnabled;

    // The real uploads and file handling with the calls to the service
    // going to `api`, measuring videos with `durations` (neither null) and
    // placing the files in `tempFiles`.
    static Environment over(std::shared_ptr<RecordingAPIService> api,
                            std::shared_ptr<MediaFileDuration> durations,
                            TempFileManager& tempFiles);
  };

  // The companion audio files that were uploaded by a run; only those are
  // named to the service.
  struct UploadedCompanions {
    bool spokenAudio = false;
    bool microphoneAudio = false;
    bool systemAudio = false;
  };

  // Everything a run has produced, for the complete call.
  struct CompleteInputSources {
    const RecordingUploadContext& context;
    const CompletionContext& completion;
    std::int64_t durationMs = 0;
    const CompanionFiles& companionFiles;
    UploadedCompanions uploaded;
    std::string mainVideoKey;
    std::optional<std::string> aiInferenceVideoKey;
    std::optional<std::string> cameraVideoKey;
    std::filesystem::path videoUrl;
    std::optional<std::filesystem::path> spokenAudioUrl;
    std::optional<std::filesystem::path> microphoneAudioUrl;
  };

  // Log lines of the completion begin with this.
  static constexpr std::string_view kLogPrefix = "RecordingCompletion(v2): ";
  // The service accepts recordings up to 60 minutes; up to 10 s beyond (the
  // stop reaches the writer a moment after the limit) is reported as 60.
  static constexpr std::int64_t kServerDurationLimitMs = 3'600'000;
  static constexpr std::int64_t kServerDurationToleranceMs = 10'000;
  // A microphone track smaller than this holds no audio worth keeping: the
  // container's header alone is a few hundred bytes.
  static constexpr std::uintmax_t kMinimumMicrophoneBytes = 1024;
  // The band of the progress in which the companion files and the main
  // video are uploaded.
  static constexpr double kCompanionProgressStart = 0.2;
  static constexpr double kCompanionProgressEnd = 0.4;
  static constexpr double kMainVideoProgressStart = 0.4;
  static constexpr double kMainVideoProgressEnd = 0.92;
  // No speed is shown before an upload has run this long: the first
  // fractions come in bursts that would show absurd speeds.
  static constexpr double kMinimumSpeedIntervalSeconds = 0.5;

  explicit RecordingCompletion(Environment environment);

  // --- The run --------------------------------------------------------------

  // Returns the editor address; throws the first fatal error unchanged.
  std::string handleRecordingCompletion(
      RecordingUploadContext& context, const std::filesystem::path& videoUrl,
      const std::optional<std::filesystem::path>& spokenAudioUrl,
      const std::optional<std::filesystem::path>& microphoneAudioUrl,
      ProgressHandler progressHandler = {}, SpeedHandler speedHandler = {});

  // --- Inputs and checks ----------------------------------------------------

  // Throws RecordingManagerError: fileOperationFailed (no main video),
  // invalidConfiguration (no usable main video handle or companion URLs).
  CompletionContext resolveContext(const std::filesystem::path& videoUrl,
                                   const RecordingUploadContext& upload) const;
  // Throws RecordingManagerError when the microphone companions do not fit
  // the microphone flag or the microphone file is not ready.
  void enforceMicrophoneCompanionRequirement(
      const std::optional<std::filesystem::path>& spokenAudioUrl,
      const std::optional<std::filesystem::path>& microphoneAudioUrl,
      const CompanionUploadUrls& companionUploadUrls, bool microphoneWasEnabled) const;
  void assertMicrophoneCompanionReady(const std::filesystem::path& microphoneAudioUrl,
                                      const CompanionUploadUrls& companionUploadUrls) const;
  // Whole milliseconds, cut toward zero. Throws invalidConfiguration for a
  // duration that is not a finite number above 0; an error of the reading
  // itself is passed on.
  std::int64_t videoDurationMs(const std::filesystem::path& file) const;
  // Throws recordingCompletionFailed above 60 minutes and 10 seconds.
  static std::int64_t durationWithinServerLimit(std::int64_t durationMs);
  // Bytes / 1024, at least 1; nothing when the size cannot be read.
  static std::optional<std::int64_t> fileSizeKB(const std::filesystem::path& file);
  static CompleteRecordingInput buildCompleteInput(const CompleteInputSources& sources);
  // Diagnostics only: logs the main video's duration and size against the
  // AI-inference file's.
  void logLocalVideoComparison(const RecordingUploadContext& context,
                               const std::filesystem::path& videoUrl,
                               std::int64_t durationMs) const;

  // --- Companion files ------------------------------------------------------

  std::filesystem::path writeJsonFile(const json::Json& value, const std::string& filename,
                                      const std::string& recordingId) override;
  CompanionFiles writeCompanionFiles(const CompletionContext& context, std::int64_t durationMs);
  // Uploads every companion file at once; reports a step of the band per
  // finished file. On the first failure waits for the others and throws it.
  UploadedCompanions uploadCompanionFiles(
      const std::optional<std::filesystem::path>& spokenAudioUrl,
      const std::optional<std::filesystem::path>& microphoneAudioUrl,
      const std::optional<std::filesystem::path>& systemAudioUrl,
      const CompanionFiles& companionFiles, const CompanionUploadUrls& companionUploadUrls,
      bool microphoneWasEnabled, CompletionProgressPresenter& progress, double progressStart,
      double progressEnd);

  // --- Videos ---------------------------------------------------------------

  std::string streamMainVideo(const std::filesystem::path& videoUrl,
                              const MultipartUploadHandle& multipart,
                              const std::shared_ptr<LiveMultipartUploadSession>& live,
                              const std::string& teamId, const std::string& recordingId,
                              CompletionProgressPresenter& progress, double progressStart,
                              double progressEnd, const SpeedHandler& speedHandler,
                              std::stop_token stop = {});
  // Never throws.
  std::optional<std::string> finalizeAiInferenceVideoUpload(
      const std::string& teamId, const std::string& recordingId,
      const std::optional<std::filesystem::path>& aiInferenceVideoUrl,
      const std::optional<MultipartUploadHandle>& multipart,
      const std::shared_ptr<LiveMultipartUploadSession>& live, std::stop_token stop = {});
  std::optional<std::string> finalizeCameraVideoUpload(
      const std::string& teamId, const std::string& recordingId,
      const std::optional<std::filesystem::path>& cameraVideoUrl,
      const std::optional<MultipartUploadHandle>& multipart,
      const std::shared_ptr<LiveMultipartUploadSession>& live, std::stop_token stop = {});

  // Finishes a companion video's live session; nothing when the session
  // gave up because its file changed (the video then goes up in batch).
  // Other failures are thrown.
  std::optional<std::string> finalizeUnlessFileChanged(LiveMultipartUploadSession& live,
                                                       std::stop_token stop);

  // The bytes a live session still sends when it is finished: the head it
  // kept back and the tail beyond what it streamed.
  static std::int64_t liveFinalizeBytes(const MultipartUploadState& state, std::int64_t fileSize);

  // --- Progress -------------------------------------------------------------

  // The main video uploader's progress callback for fraction `fraction` of
  // an upload that sends `bytesInUpload` bytes (0 when unknown: no speed).
  static void reportVideoUploadProgress(double fraction, CompletionProgressPresenter& presenter,
                                        double progressStart, double progressEnd,
                                        Clock::TimePoint startedAt, double bytesInUpload,
                                        const SpeedHandler& speedHandler);
  // "1.0 MB/s" from 1,048,576 bytes per second on, else "1024 KB/s".
  static std::string uploadSpeedText(double bytesPerSecond);

 private:
  const Environment environment_;
};

}  // namespace quendix
