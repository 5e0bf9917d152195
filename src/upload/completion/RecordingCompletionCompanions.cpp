#include <deque>
#include <exception>
#include <system_error>

#include "foundation/DispatchSemaphore.h"
#include "foundation/Files.h"
#include "foundation/LockedValue.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/completion/RecordingCompletionSupport.h"

namespace quendix {

namespace {

using completion_support::fileExists;
using completion_support::line;

// One companion file and where it goes.
struct CompanionJob {
  std::filesystem::path file;
  UploadUrlInfo target;
  std::string contentType;
  std::string label;
};

}  // namespace

std::filesystem::path RecordingCompletion::writeJsonFile(const json::Json& value,
                                                         const std::string& filename,
                                                         const std::string& recordingId) {
  if (!environment_.tempFiles) throw Error("No temporary folder for the recording's files.");
  const std::filesystem::path url =
      environment_.tempFiles->createTempFile(filename, "json", recordingId);
  const std::string bytes = json::dumpCompact(value);
  files::atomicWrite(url, bytes);  // replaces the file of an earlier run
  Logger::success(
      line("wrote " + url.filename().string() + " (" + std::to_string(bytes.size()) + " bytes)"));
  return url;
}

RecordingCompletion::CompanionFiles RecordingCompletion::writeCompanionFiles(
    const CompletionContext& context, std::int64_t durationMs) {
  return EventCompanionFiles::write(context.rawEvents, durationMs, context.recordingId, *this,
                                    environment_.normalization,
                                    environment_.isEventIndexingEnabled);
}

RecordingCompletion::UploadedCompanions RecordingCompletion::uploadCompanionFiles(
    const std::optional<std::filesystem::path>& spokenAudioUrl,
    const std::optional<std::filesystem::path>& microphoneAudioUrl,
    const std::optional<std::filesystem::path>& systemAudioUrl,
    const CompanionFiles& companionFiles, const CompanionUploadUrls& companionUploadUrls,
    bool microphoneWasEnabled, CompletionProgressPresenter& progress, double progressStart,
    double progressEnd) {
  // Checked again right before anything leaves the machine.
  enforceMicrophoneCompanionRequirement(spokenAudioUrl, microphoneAudioUrl, companionUploadUrls,
                                        microphoneWasEnabled);

  UploadedCompanions uploaded;
  std::vector<CompanionJob> jobs = {
      {companionFiles.eventsUrl, companionUploadUrls.events, "application/json", "events"},
      {companionFiles.normalizedEventsUrl, companionUploadUrls.normalized_events,
       "application/json", "normalized events"},
      {companionFiles.segmentsManifestUrl, companionUploadUrls.segments_manifest,
       "application/json", "segments manifest"},
  };
  if (fileExists(spokenAudioUrl)) {
    jobs.push_back({*spokenAudioUrl, companionUploadUrls.audio, "audio/mp4", "spoken audio"});
    uploaded.spokenAudio = true;
  }
  if (microphoneAudioUrl && companionUploadUrls.microphone_audio) {
    // The microphone rule above has just checked the file.
    jobs.push_back({*microphoneAudioUrl, *companionUploadUrls.microphone_audio, "audio/mp4",
                    "microphone audio"});
    uploaded.microphoneAudio = true;
  }
  if (systemAudioUrl && companionUploadUrls.system_audio && fileExists(systemAudioUrl)) {
    jobs.push_back(
        {*systemAudioUrl, *companionUploadUrls.system_audio, "audio/mp4", "system audio"});
    uploaded.systemAudio = true;
  }

  const double step = (progressEnd - progressStart) / static_cast<double>(jobs.size());

  // Every child reports its outcome here; the waiting parent takes them in
  // the order they finish and makes the progress reports itself.
  LockedValue<std::deque<std::exception_ptr>> outcomes;
  DispatchSemaphore finished;
  TaskGroup group;
  for (const auto& job : jobs) {
    group.add([this, &job, &outcomes, &finished](std::stop_token) {
      std::exception_ptr outcome;
      try {
        Logger::info(line("uploading " + job.label + " (" + job.file.filename().string() + ")"));
        environment_.putFile(job.file, job.target, job.contentType);
      } catch (...) {
        outcome = std::current_exception();
      }
      outcomes.withLock([&](auto& queue) { queue.push_back(outcome); });
      finished.signal();
    });
  }
  int succeeded = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    finished.wait();
    const std::exception_ptr outcome = outcomes.withLock([](auto& queue) {
      auto first = queue.front();
      queue.pop_front();
      return first;
    });
    if (outcome) {
      // The uploads in flight cannot be cut off mid-request; they are
      // awaited so that nothing of this run outlives it.
      group.cancelAll();
      group.waitForAll();
      std::rethrow_exception(outcome);
    }
    ++succeeded;
    const double value =
        std::clamp(std::min(progressEnd, progressStart + succeeded * step), 0.0, 1.0);
    progress.report(value, "Uploaded companion file...");
  }
  group.waitForAll();
  return uploaded;
}

}  // namespace quendix
