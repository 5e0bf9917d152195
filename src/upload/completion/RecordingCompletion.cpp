#include "upload/completion/RecordingCompletion.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "foundation/Task.h"
#include "logging/Logger.h"
#include "upload/RecordingAPIService.h"
#include "upload/completion/RecordingCompletionSupport.h"
#include "upload/multipart/MainVideoStreamingUploader.h"

namespace quendix {

namespace {

using completion_support::line;
using completion_support::pathOrNone;

// Waits for a task that was cancelled because the run already failed. The
// run reports its first failure; one of this task's own is only logged.
template <typename T>
void awaitQuietly(const Task<T>& task) {
  const std::exception_ptr error = task.wait();
  if (error && !errorOf<CancellationError>(error)) {
    Logger::debug(line("an upload step ended with: " + localizedDescription(error)));
  }
}

// The key of an upload an earlier run completed; its upload id takes no
// more parts, so the video is not sent again.
std::optional<std::string> alreadyCompleted(const RecordingUploadContext& context,
                                            RecordingUploadContext::Track track) {
  auto key = context.completedUpload(track);
  if (key) Logger::info(line("reusing the video upload an earlier run completed: " + *key));
  return key;
}

}  // namespace

RecordingCompletion::Environment RecordingCompletion::Environment::over(
    std::shared_ptr<RecordingAPIService> api, std::shared_ptr<MediaFileDuration> durations,
    TempFileManager& tempFiles) {
  if (!api) throw std::invalid_argument("the completion needs a recording service");
  if (!durations) throw std::invalid_argument("the completion needs a measure of videos");
  Environment environment;
  environment.putFile = [api](const std::filesystem::path& file, const UploadUrlInfo& target,
                              const std::string& contentType) {
    api->putFile(file, target, contentType);
  };
  environment.complete = [api](const std::string& teamId, const std::string& recordingId,
                               const CompleteRecordingInput& input) {
    return api->complete(teamId, recordingId, input);
  };
  environment.finalizeLiveSession = [](LiveMultipartUploadSession& session,
                                       std::function<void(double)> onProgress,
                                       std::stop_token stop) {
    return session.finalizeAndCompleteMultipart(std::move(onProgress), std::move(stop));
  };
  environment.cancelPolling = [](LiveMultipartUploadSession& session) { session.cancelPolling(); };
  environment.batchUpload = [api](const BatchUpload& upload, std::function<void(double)> onProgress,
                                  std::stop_token stop) {
    MainVideoStreamingUploader uploader(upload.teamId, upload.recordingId, upload.uploadId,
                                        upload.s3Key, api);
    return uploader.upload(upload.file, std::move(onProgress), std::move(stop));
  };
  environment.durations = std::move(durations);
  environment.tempFiles = &tempFiles;
  return environment;
}

RecordingCompletion::RecordingCompletion(Environment environment)
    : environment_(std::move(environment)) {}

std::string RecordingCompletion::handleRecordingCompletion(
    RecordingUploadContext& context, const std::filesystem::path& videoUrl,
    const std::optional<std::filesystem::path>& spokenAudioUrl,
    const std::optional<std::filesystem::path>& microphoneAudioUrl, ProgressHandler progressHandler,
    SpeedHandler speedHandler) {
  // 1-2
  const auto started = Clock::current().now();
  CompletionProgressPresenter presenter(std::move(progressHandler));
  Logger::info(line("start video=" + videoUrl.string() + " spoken=" + pathOrNone(spokenAudioUrl) +
                    " microphone=" + pathOrNone(microphoneAudioUrl)));

  // 3-4
  const CompletionContext completion = resolveContext(videoUrl, context);
  enforceMicrophoneCompanionRequirement(spokenAudioUrl, microphoneAudioUrl,
                                        completion.companionUrls, context.microphoneWasEnabled());
  presenter.report(0.05, "Reading recording metadata...");

  // 5-6
  const std::int64_t durationMs = durationWithinServerLimit(videoDurationMs(videoUrl));
  logLocalVideoComparison(context, videoUrl, durationMs);
  presenter.report(0.1, "Organizing event timeline...");

  // 7-8
  const CompanionFiles companionFiles = writeCompanionFiles(completion, durationMs);
  presenter.report(0.2, "Uploading companion data...");
  const UploadedCompanions uploaded =
      uploadCompanionFiles(spokenAudioUrl, microphoneAudioUrl, context.systemAudioUrl(),
                           companionFiles, completion.companionUrls, context.microphoneWasEnabled(),
                           presenter, kCompanionProgressStart, kCompanionProgressEnd);
  presenter.report(0.4, "Uploading main video...");

  // 9: the three videos at once. Each task takes its live session out of
  // the context first, so a second run finds none and uploads in batch;
  // an upload a run has completed is remembered and never sent again.
  using Track = RecordingUploadContext::Track;
  auto mainTask = Task<std::string>::detached([&](std::stop_token stop) {
    if (auto key = alreadyCompleted(context, Track::mainVideo)) return *key;
    const auto live = context.takeLiveSession(Track::mainVideo);
    auto key = streamMainVideo(videoUrl, completion.multipart, live, completion.teamId,
                               completion.recordingId, presenter, kMainVideoProgressStart,
                               kMainVideoProgressEnd, speedHandler, stop);
    context.recordCompletedUpload(Track::mainVideo, key);
    return key;
  });
  auto aiTask = Task<std::optional<std::string>>::detached([&](std::stop_token stop) {
    if (auto key = alreadyCompleted(context, Track::aiInferenceVideo)) return key;
    const auto live = context.takeLiveSession(Track::aiInferenceVideo);
    auto key = finalizeAiInferenceVideoUpload(completion.teamId, completion.recordingId,
                                              context.aiInferenceVideoUrl(),
                                              completion.aiInferenceMultipart, live, stop);
    if (key) context.recordCompletedUpload(Track::aiInferenceVideo, *key);
    return key;
  });
  auto cameraTask = Task<std::optional<std::string>>::detached([&](std::stop_token stop) {
    if (auto key = alreadyCompleted(context, Track::cameraVideo)) return key;
    const auto live = context.takeLiveSession(Track::cameraVideo);
    auto key =
        finalizeCameraVideoUpload(completion.teamId, completion.recordingId,
                                  context.cameraVideoUrl(), completion.cameraMultipart, live, stop);
    if (key) context.recordCompletedUpload(Track::cameraVideo, *key);
    return key;
  });
  // Whatever ends this step, no task outlives the run's values it uses.
  struct AwaitOnExit {
    std::function<void()> await;
    ~AwaitOnExit() { await(); }
  } awaitOnExit{[&] {
    awaitQuietly(mainTask);
    awaitQuietly(aiTask);
    awaitQuietly(cameraTask);
  }};
  std::string mainKey;
  try {
    mainKey = mainTask.value();
  } catch (...) {
    aiTask.cancel();
    cameraTask.cancel();
    throw;  // once both have ended (AwaitOnExit)
  }
  const std::optional<std::string> aiKey = aiTask.value();
  const std::optional<std::string> cameraKey = cameraTask.value();  // its failure is fatal
  presenter.report(0.96, "Finalising your recording...");

  // 10
  const CompleteRecordingInput input = buildCompleteInput(CompleteInputSources{
      .context = context,
      .completion = completion,
      .durationMs = durationMs,
      .companionFiles = companionFiles,
      .uploaded = uploaded,
      .mainVideoKey = mainKey,
      .aiInferenceVideoKey = aiKey,
      .cameraVideoKey = cameraKey,
      .videoUrl = videoUrl,
      .spokenAudioUrl = spokenAudioUrl,
      .microphoneAudioUrl = microphoneAudioUrl,
  });
  std::string editUrl = environment_.complete(completion.teamId, completion.recordingId, input);

  // 11-13: the service holds everything now; the local files may go.
  if (environment_.tempFiles) environment_.tempFiles->cleanupTempFiles(completion.recordingId);
  presenter.report(1.0, "Your recording is ready! Opening Quendix Editor...");
  const double seconds = std::chrono::duration<double>(Clock::current().now() - started).count();
  Logger::metric("recording.completion.total_ms", seconds * 1000,
                 {{"component", "RecordingCompletion"}, {"pipeline", "v2"}});
  Logger::success(line("finished successfully"));
  return editUrl;
}

}  // namespace quendix
