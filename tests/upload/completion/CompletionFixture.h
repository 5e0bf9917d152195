#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Files.h"
#include "platform/files/fake/FakeMediaFileDuration.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingManagerError.h"
#include "support/LogCapture.h"
#include "support/MachineProcesses.h"
#include "support/ScratchFolder.h"
#include "upload/MultipartUploadEndpoints.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/multipart/UploaderError.h"

namespace quendix::test {

// Endpoints for sessions that only exist to be handed to the completion;
// the completion's fakes finish them, so nothing here is ever called.
class UnusedEndpoints final : public MultipartUploadEndpoints {
 public:
  std::vector<MainVideoPartUrl> requestMultipartPartUrls(
      MultipartUploadKind, const std::string&, const std::string&, const std::string&,
      const std::string&, const std::vector<std::int64_t>&) override {
    throw std::logic_error("not used");
  }
  std::string completeMultipart(MultipartUploadKind, const std::string&, const std::string&,
                                const std::string&, const std::string&,
                                std::vector<UploadedPart>) override {
    throw std::logic_error("not used");
  }
  HttpSession& storageSession() const override { throw std::logic_error("not used"); }
};

// What the service and the uploaders do, scripted per upload id (the live
// finish is scripted by the session's upload id too) and recorded in order.
class ScriptedUploads {
 public:
  struct Script {
    std::vector<double> progress;        // fractions reported before finishing
    std::optional<std::string> failure;  // thrown as a quendix::Error after the progress
    bool waitForCancellation = false;    // blocks until the task is cancelled, then fails
    bool fileChanged = false;            // a live finish that gives up: the file changed

    static Script reporting(std::vector<double> fractions) {
      Script s;
      s.progress = std::move(fractions);
      return s;
    }
    static Script failing(std::string message, std::vector<double> fractions = {}) {
      Script s;
      s.progress = std::move(fractions);
      s.failure = std::move(message);
      return s;
    }
    static Script untilCancelled() {
      Script s;
      s.waitForCancellation = true;
      return s;
    }
    static Script givingUpOnAChangedFile() {
      Script s;
      s.fileChanged = true;
      return s;
    }
  };

  void script(const std::string& uploadId, Script script) {
    std::lock_guard lock(mutex_);
    scripts_[uploadId] = std::move(script);
  }
  void failPut(const std::string& fileName, std::string message) {
    std::lock_guard lock(mutex_);
    putFailures_[fileName] = std::move(message);
  }
  void failComplete(std::string message) {
    std::lock_guard lock(mutex_);
    completeFailure_ = std::move(message);
  }
  // Forgets the scripts, the failures and what was recorded.
  void reset() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    putFailures_.clear();
    completeFailure_.reset();
    steps_.clear();
    completions_.clear();
    cancelled_.clear();
  }

  std::vector<std::string> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  std::vector<std::string> puts() const {
    std::vector<std::string> out;
    for (const auto& step : steps()) {
      if (step.starts_with("put ")) out.push_back(step.substr(4));
    }
    return out;
  }
  std::vector<CompleteRecordingInput> completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
  }
  // The bytes of the last PUT of a file of that name.
  std::string sentBytes(const std::string& fileName) const {
    std::lock_guard lock(mutex_);
    const auto it = sent_.find(fileName);
    return it == sent_.end() ? std::string() : it->second;
  }
  bool sawCancellation(const std::string& uploadId) const {
    std::lock_guard lock(mutex_);
    return cancelled_.contains(uploadId);
  }

  RecordingCompletion::Environment environment(TempFileManager& tempFiles,
                                               std::shared_ptr<MediaFileDuration> durations) {
    RecordingCompletion::Environment e;
    e.putFile = [this](const std::filesystem::path& file, const UploadUrlInfo& target,
                       const std::string& contentType) {
      record("put " + file.filename().string() + " -> " + target.file_path + " as " + contentType);
      std::string bytes;
      try {
        bytes = files::readFile(file);
      } catch (const Error&) {
      }
      std::lock_guard lock(mutex_);
      sent_[file.filename().string()] = std::move(bytes);
      if (const auto it = putFailures_.find(file.filename().string()); it != putFailures_.end()) {
        throw Error(it->second);
      }
    };
    e.complete = [this](const std::string& teamId, const std::string& recordingId,
                        const CompleteRecordingInput& input) {
      record("complete " + teamId + "/" + recordingId);
      std::lock_guard lock(mutex_);
      completions_.push_back(input);
      if (completeFailure_) throw Error(*completeFailure_);
      return std::string("https://app.quendix.test/editor/") + recordingId;
    };
    e.finalizeLiveSession = [this](LiveMultipartUploadSession& session,
                                   std::function<void(double)> onProgress, std::stop_token stop) {
      return run("finalize", session.uploadId(), session.s3Key(), onProgress, stop);
    };
    e.cancelPolling = [this](LiveMultipartUploadSession& session) {
      record("cancelPolling " + session.uploadId());
    };
    e.batchUpload = [this](const RecordingCompletion::BatchUpload& upload,
                           std::function<void(double)> onProgress, std::stop_token stop) {
      return run("batch", upload.uploadId, upload.s3Key, onProgress, stop);
    };
    e.durations = std::move(durations);
    e.tempFiles = &tempFiles;
    e.isEventIndexingEnabled = [] { return true; };
    return e;
  }

 private:
  void record(std::string step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }

  std::string run(const std::string& how, const std::string& uploadId, const std::string& key,
                  const std::function<void(double)>& onProgress, std::stop_token stop) {
    record(how + " " + uploadId);
    Script script;
    {
      std::lock_guard lock(mutex_);
      if (const auto it = scripts_.find(how + " " + uploadId); it != scripts_.end()) {
        script = it->second;
      } else if (const auto any = scripts_.find(uploadId); any != scripts_.end()) {
        script = any->second;
      }
    }
    for (const double fraction : script.progress) {
      if (onProgress) onProgress(fraction);
    }
    if (script.waitForCancellation) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      cv.wait(lock, stop, [] { return false; });
      {
        std::lock_guard guard(mutex_);
        cancelled_.insert(uploadId);
      }
      record(how + " " + uploadId + " cancelled");
      throw CancellationError();
    }
    if (script.fileChanged) {
      record(how + " " + uploadId + " failed");
      throw UploaderError::fileChanged(uploadId);
    }
    if (script.failure) {
      record(how + " " + uploadId + " failed");
      throw Error(*script.failure);
    }
    if (onProgress) onProgress(1.0);
    record(how + " " + uploadId + " done");
    return key;
  }

  mutable std::mutex mutex_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, std::string> putFailures_;
  std::optional<std::string> completeFailure_;
  std::vector<std::string> steps_;
  std::vector<CompleteRecordingInput> completions_;
  std::set<std::string> cancelled_;
  std::map<std::string, std::string> sent_;
};

// A recording folder with its media, a context whose targets are all
// usable, the scripted uploads and recorded progress.
class CompletionTest : public ::testing::Test {
 protected:
  using Track = RecordingUploadContext::Track;

  CompletionTest() {
    durations->setDuration(video, 12.5);
    writeFile(video, std::string(64 * 1024, 'v'));
  }

  std::filesystem::path folder() const { return tempFiles.recordingDirectory("rec-1"); }

  std::filesystem::path media(const std::string& name, std::size_t size) {
    const auto path = folder() / name;
    writeFile(path, std::string(size, 'm'));
    return path;
  }
  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  static UploadUrlInfo target(const std::string& name) {
    return UploadUrlInfo{"https://storage.test/" + name + "?X-Amz-Signature=secret",
                         "recordings/rec-1/" + name, "2030-01-01T00:00:00Z"};
  }

  RecordingUploadContext::Targets targets() const {
    RecordingUploadContext::Targets t;
    t.mainVideo = MultipartUploadHandle{"up-main", "rec-1/main.mp4", "video/mp4"};
    t.aiInferenceVideo = MultipartUploadHandle{"up-ai", "rec-1/ai.mp4", "video/mp4"};
    t.cameraVideo = MultipartUploadHandle{"up-camera", "rec-1/camera.mp4", "video/mp4"};
    CompanionUploadUrls urls;
    urls.audio = target("spoken.m4a");
    urls.microphone_audio = target("microphone.m4a");
    urls.system_audio = target("system.m4a");
    urls.events = target("events.json");
    urls.normalized_events = target("normalized-events.json");
    urls.segments_manifest = target("segments.json");
    t.companionUrls = urls;
    return t;
  }

  std::shared_ptr<RecordingUploadContext> makeContext(
      const std::function<void(RecordingUploadContext::Fields&)>& change = {},
      std::optional<RecordingUploadContext::Targets> withTargets = std::nullopt) {
    RecordingUploadContext::Fields f;
    f.recordingId = "rec-1";
    f.teamId = "team-9";
    f.startedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'740'824'130));
    f.viewport = ViewportDimensions{1920, 1080, 2};
    if (change) change(f);
    return std::make_shared<RecordingUploadContext>(std::move(f), withTargets.value_or(targets()),
                                                    RecordingUploadContext::LiveSessions{});
  }

  // A context whose recording also has an AI-inference and a camera video.
  std::shared_ptr<RecordingUploadContext> makeContextWithCompanionVideos() {
    const auto ai = media("ai-inference-video.mp4", 5000);
    const auto camera = media("camera-video.mp4", 6000);
    return makeContext([&](auto& f) {
      f.aiInferenceVideoUrl = ai;
      f.cameraVideoUrl = camera;
    });
  }

  std::shared_ptr<LiveMultipartUploadSession> liveSession(const std::string& uploadId,
                                                          const std::filesystem::path& file) {
    return LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo, "team-9", "rec-1",
                                            uploadId, "rec-1/" + uploadId + ".mp4", file,
                                            std::make_shared<UnusedEndpoints>());
  }

  std::string run(RecordingUploadContext& context,
                  std::optional<std::filesystem::path> spoken = std::nullopt,
                  std::optional<std::filesystem::path> microphone = std::nullopt) {
    return completion.handleRecordingCompletion(
        context, video, spoken, microphone,
        [this](double fraction, const std::string& text) {
          std::lock_guard lock(progressMutex);
          progress.emplace_back(fraction, text);
        },
        [this](const std::string& speed) {
          std::lock_guard lock(progressMutex);
          speeds.push_back(speed);
        });
  }

  bool folderExistsAfterQueuedWork() {
    tempFiles.waitForPendingWork();
    return std::filesystem::exists(folder());
  }

  ScratchFolder scratch;
  VirtualClock clock;
  ScopedClock scopedClock{clock};
  test::LogCapture log;
  TempFileManager tempFiles{scratch / "tmp", nullptr, test::machineProcesses()};
  std::shared_ptr<FakeMediaFileDuration> durations = std::make_shared<FakeMediaFileDuration>();
  ScriptedUploads uploads;
  RecordingCompletion completion{uploads.environment(tempFiles, durations)};
  std::filesystem::path video = folder() / "video.mp4";

  std::mutex progressMutex;
  std::vector<std::pair<double, std::string>> progress;
  std::vector<std::string> speeds;
};

}  // namespace quendix::test
