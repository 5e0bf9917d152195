#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "logging/Logger.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/completion/RecordingCompletionSupport.h"
#include "upload/records/MicrophoneOffset.h"

namespace quendix {

namespace {

using completion_support::fileExists;
using completion_support::line;
using completion_support::pathOrNone;
using completion_support::sizeOrZero;

// The shortest text that reads back as the same double ("nan", "0", "2.5").
std::string shortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatted(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

RecordingCompletion::CompletionContext RecordingCompletion::resolveContext(
    const std::filesystem::path& videoUrl, const RecordingUploadContext& upload) const {
  CompletionContext resolved;
  resolved.recordingId = upload.recordingId();
  resolved.teamId = upload.teamId();
  const RecordingUploadContext::Targets targets = upload.targets();  // one copy, under its lock
  resolved.rawEvents = upload.rawEvents();

  if (resolved.rawEvents.empty()) {
    Logger::warning(line("no interaction events were captured — uploading empty event files"));
  }
  if (!fileExists(videoUrl)) {
    throw RecordingManagerError::fileOperationFailed("Video file does not exist at path: " +
                                                     videoUrl.string());
  }
  if (!targets.mainVideo || !targets.mainVideo->isUsable()) {
    throw RecordingManagerError::invalidConfiguration(
        "Main video multipart upload handle missing — was /recording/v2/start ever called?");
  }
  resolved.multipart = *targets.mainVideo;
  if (targets.aiInferenceVideo && targets.aiInferenceVideo->isUsable()) {
    resolved.aiInferenceMultipart = targets.aiInferenceVideo;
  } else {
    Logger::warning(line("AI inference multipart handle missing — uploading without the AI track"));
  }
  resolved.cameraMultipart = targets.cameraVideo;
  if (!targets.companionUrls || !targets.companionUrls->isUsable()) {
    throw RecordingManagerError::invalidConfiguration(
        "Companion upload URLs missing — was /recording/v2/start ever called?");
  }
  resolved.companionUrls = *targets.companionUrls;
  return resolved;
}

void RecordingCompletion::enforceMicrophoneCompanionRequirement(
    const std::optional<std::filesystem::path>& spokenAudioUrl,
    const std::optional<std::filesystem::path>& microphoneAudioUrl,
    const CompanionUploadUrls& companionUploadUrls, bool microphoneWasEnabled) const {
  const std::string presign = companionUploadUrls.microphone_audio ? "true" : "false";
  if (microphoneWasEnabled) {
    if (!spokenAudioUrl || !microphoneAudioUrl) {
      Logger::error(line("mic session incomplete — spoken=" + pathOrNone(spokenAudioUrl) +
                         " microphone=" + pathOrNone(microphoneAudioUrl) +
                         " size=n/a presign=" + presign));
      throw RecordingManagerError::recordingCompletionFailed(
          "Microphone was enabled for this recording but dual-track audio companions are "
          "incomplete.");
    }
    assertMicrophoneCompanionReady(*microphoneAudioUrl, companionUploadUrls);
    return;
  }
  if (microphoneAudioUrl) {
    assertMicrophoneCompanionReady(*microphoneAudioUrl, companionUploadUrls);
    return;
  }
  if (spokenAudioUrl) {
    Logger::error(line("microphone expected but URL is nil — spoken=" + spokenAudioUrl->string() +
                       " microphone=none size=n/a presign=" + presign +
                       " micCaptureEnabled=false"));
    throw RecordingManagerError::recordingCompletionFailed(
        "Microphone audio is missing while spoken audio was produced. Dual-track audio requires "
        "both companions.");
  }
}

void RecordingCompletion::assertMicrophoneCompanionReady(
    const std::filesystem::path& microphoneAudioUrl,
    const CompanionUploadUrls& companionUploadUrls) const {
  const bool hasPresign = companionUploadUrls.microphone_audio.has_value();
  const std::string presign = hasPresign ? "true" : "false";
  const std::string path = microphoneAudioUrl.string();
  if (!fileExists(microphoneAudioUrl)) {
    Logger::error(line("microphone companion missing on disk — path=" + path +
                       " size=0B presign=" + presign));
    throw RecordingManagerError::fileOperationFailed(
        "Microphone audio file does not exist at path: " + path);
  }
  const std::uintmax_t size = sizeOrZero(microphoneAudioUrl);
  const std::string sizeText = std::to_string(size);
  if (size < kMinimumMicrophoneBytes) {
    Logger::error(line("microphone companion too small — path=" + path + " size=" + sizeText +
                       "B min=" + std::to_string(kMinimumMicrophoneBytes) +
                       "B presign=" + presign));
    throw RecordingManagerError::recordingCompletionFailed(
        "Microphone audio file is empty or incomplete (" + sizeText +
        " bytes). The recording cannot complete without valid microphone audio.");
  }
  if (!hasPresign) {
    Logger::error(line("microphone companion presign URL missing — path=" + path +
                       " size=" + sizeText + "B presign=false"));
    throw RecordingManagerError::recordingCompletionFailed(
        "Microphone upload URL is missing. The recording cannot complete without uploading "
        "microphone audio.");
  }
}

std::int64_t RecordingCompletion::videoDurationMs(const std::filesystem::path& file) const {
  const double seconds = environment_.durations->durationSeconds(file);
  if (!std::isfinite(seconds) || !(seconds > 0)) {
    throw RecordingManagerError::invalidConfiguration("Video duration is invalid: " +
                                                      shortestText(seconds));
  }
  return static_cast<std::int64_t>(std::trunc(seconds * 1000));
}

std::int64_t RecordingCompletion::durationWithinServerLimit(std::int64_t durationMs) {
  if (durationMs <= kServerDurationLimitMs) return durationMs;
  if (durationMs <= kServerDurationLimitMs + kServerDurationToleranceMs) {
    Logger::warning(line("duration " + std::to_string(durationMs) +
                         "ms is just over the 60-minute limit — reporting " +
                         std::to_string(kServerDurationLimitMs) + "ms"));
    return kServerDurationLimitMs;
  }
  throw RecordingManagerError::recordingCompletionFailed(
      "This recording is longer than 60 minutes, the most Quendix can accept.");
}

std::optional<std::int64_t> RecordingCompletion::fileSizeKB(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(size / 1024));
}

void RecordingCompletion::logLocalVideoComparison(const RecordingUploadContext& context,
                                                  const std::filesystem::path& videoUrl,
                                                  std::int64_t durationMs) const {
  Logger::info(line("MAIN video local file — duration=" + std::to_string(durationMs) + "ms size=" +
                    std::to_string(sizeOrZero(videoUrl)) + "B path=" + videoUrl.string()));
  const auto& aiUrl = context.aiInferenceVideoUrl();
  if (!fileExists(aiUrl)) {
    Logger::warning(line("AI inference local file missing — cannot compare durations"));
    return;
  }
  std::int64_t aiDuration = 0;
  try {
    aiDuration = videoDurationMs(*aiUrl);
  } catch (const std::exception&) {
    aiDuration = 0;  // diagnostics only
  }
  Logger::info(line("AI inference local file — duration=" + std::to_string(aiDuration) +
                    "ms size=" + std::to_string(sizeOrZero(*aiUrl)) + "B"));
  if (aiDuration <= 0) return;
  const double ratio = static_cast<double>(durationMs) / static_cast<double>(aiDuration);
  Logger::info(line("MAIN/AI duration ratio=" + formatted("%.3f", ratio) + " (main=" +
                    std::to_string(durationMs) + "ms ai=" + std::to_string(aiDuration) + "ms)"));
  if (ratio < 0.9 && aiDuration > 2000) {
    Logger::error(line("⚠️ MAIN VIDEO LOCAL FILE IS SHORTER THAN AI INFERENCE — main=" +
                       std::to_string(durationMs) + "ms, ai=" + std::to_string(aiDuration) +
                       "ms (ratio=" + formatted("%.2f", ratio) +
                       "). Bug is in the writer/encoder path, NOT upload. The local mp4 was "
                       "already truncated before upload started."));
  }
}

CompleteRecordingInput RecordingCompletion::buildCompleteInput(
    const CompleteInputSources& sources) {
  const RecordingUploadContext& context = sources.context;
  const CompanionUploadUrls& urls = sources.completion.companionUrls;
  CompleteRecordingInput input;
  input.mainVideoS3Key = sources.mainVideoKey;
  input.mainVideoFileSizeKb = fileSizeKB(sources.videoUrl);
  input.eventsFilePath = urls.events.file_path;
  input.eventsFileSizeKb = fileSizeKB(sources.companionFiles.eventsUrl);
  input.normalizedEventsFilePath = urls.normalized_events.file_path;
  input.normalizedEventsFileSizeKb = fileSizeKB(sources.companionFiles.normalizedEventsUrl);
  input.segmentsManifestFilePath = urls.segments_manifest.file_path;
  input.segmentsManifestFileSizeKb = fileSizeKB(sources.companionFiles.segmentsManifestUrl);

  // A companion is named to the service only when it was uploaded; a
  // path to nothing would leave the recording pointing at a missing file.
  // Nor its size: a size without the path describes a file the service
  // does not have.
  if (sources.uploaded.spokenAudio) {
    input.audioFilePath = urls.audio.file_path;
    if (sources.spokenAudioUrl) input.audioFileSizeKb = fileSizeKB(*sources.spokenAudioUrl);
  }
  if (sources.uploaded.microphoneAudio && urls.microphone_audio) {
    input.microphoneAudioFilePath = urls.microphone_audio->file_path;
  }
  if (sources.microphoneAudioUrl) {
    input.microphoneAudioFileSizeKb = fileSizeKB(*sources.microphoneAudioUrl);
  }
  if (sources.uploaded.systemAudio && urls.system_audio) {
    input.systemAudioFilePath = urls.system_audio->file_path;
  }
  if (fileExists(context.systemAudioUrl())) {
    input.systemAudioFileSizeKb = fileSizeKB(*context.systemAudioUrl());
  }

  input.cameraVideoFilePath = sources.cameraVideoKey;
  if (context.cameraVideoUrl()) input.cameraVideoFileSizeKb = fileSizeKB(*context.cameraVideoUrl());
  input.aiInferenceVideoFilePath = sources.aiInferenceVideoKey;
  if (sources.aiInferenceVideoKey && context.aiInferenceVideoUrl()) {
    input.aiInferenceVideoFileSizeKb = fileSizeKB(*context.aiInferenceVideoUrl());
  }

  input.durationMs = sources.durationMs;
  input.viewport = context.viewport().value_or(ViewportDimensions{0, 0, 1});
  input.extraParameters = context.extraCompleteParameters();
  input.microphoneOffsetMs = microphoneOffsetMilliseconds(context.microphoneOffsetSeconds());
  return input;
}

}  // namespace quendix
