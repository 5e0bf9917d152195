#include "Services/Recording/ScreenRecordingOperation.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <typeinfo>

#include "capture/screen/NumberText.h"
#include "capture/screen/ScreenRecordingError.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

namespace {

constexpr Logger::Component kSystemStateLog{"SYSTEM_STATE"};
constexpr Logger::Component kVideoInfoLog{"VIDEO_INFO"};
constexpr Logger::Component kErrorAnalysisLog{"ERROR_ANALYSIS"};
constexpr Logger::Component kLiveUiLog{"LIVE_UI"};
constexpr Logger::Component kScreenOperationLog{"SCREEN_OPERATION"};
// How long the main capture waits for the companion's stream to run: a
// stream that takes longer only costs the companion its picture of time 0.
constexpr auto kCompanionStartBound = std::chrono::seconds(5);

// "1512.0": whole numbers keep one decimal.
std::string shortest(double v) {
  std::string s = formatDouble(v);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

const char* flag(bool b) {
  return b ? "true" : "false";
}

std::optional<std::int64_t> fileSize(const std::filesystem::path& url) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(url, ec);
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

}  // namespace

namespace {
// Main thread only.
bool liveRecordingUIInstalledFlag = false;
void logSystemState(bool hasRecordingId) {
  kSystemStateLog.info("=== System State Information ===");
  long pages = 0;
  long resident = 0;
  if (std::ifstream statm("/proc/self/statm"); statm >> pages >> resident) {
    kSystemStateLog.info(
        formatString("Current memory usage: %.2f MB",
                     double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0));
  }
  if (hasRecordingId) {
    struct statvfs fs {};
    const auto tmp = std::filesystem::temp_directory_path();
    if (::statvfs(tmp.c_str(), &fs) == 0) {
      kSystemStateLog.info(formatString("Available disk space: %.2f GB",
                                        double(fs.f_bavail) * double(fs.f_frsize) / 1073741824.0));
    } else {
      kSystemStateLog.warning(std::string("Could not check disk space: ") + std::strerror(errno));
    }
  }
  double uptime = 0;
  if (std::ifstream in("/proc/uptime"); in >> uptime) {
    kSystemStateLog.info(formatString("System uptime: %.2f hours", uptime / 3600));
  }
  kSystemStateLog.info("=== End System State Information ===");
}

void logVideoFileInfo(const std::filesystem::path& url) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(url, ec);
  if (ec) {
    kVideoInfoLog.warning("Could not get video file info: " + ec.message());
    return;
  }
  kVideoInfoLog.info(formatString("Video file size: %.2f MB", double(size) / 1048576.0));
}

void logRecordingCompletionError(const std::exception_ptr& error) {
  kErrorAnalysisLog.error("=== Recording Completion Error Analysis ===");
  try {
    if (error) std::rethrow_exception(error);
  } catch (const MediaError& e) {
    kErrorAnalysisLog.error(std::string("Error type: ") + typeid(e).name());
    kErrorAnalysisLog.error("Error description: " + e.errorDescription());
    kErrorAnalysisLog.error("Error domain: " + e.domain());
    kErrorAnalysisLog.error("Error code: " + std::to_string(e.code()));
    if (e.domain() == MediaError::kPosixDomain && e.code() == ENOSPC) {
      kErrorAnalysisLog.error("Specific cause: Disk full");
    }
  } catch (const std::exception& e) {
    kErrorAnalysisLog.error(std::string("Error type: ") + typeid(e).name());
    kErrorAnalysisLog.error("Error description: " + errorMessage(error));
  } catch (...) {
    kErrorAnalysisLog.error("Error type: not a standard exception");
  }
  kErrorAnalysisLog.error("=== End Error Analysis ===");
}

}  // namespace

struct ScreenRecordingOperation::Background {
  TaskGroup tasks;
};

ScreenRecordingOperation::ScreenRecordingOperation(Environment environment)
    : env_(std::move(environment)), background_(std::make_shared<Background>()) {}

ScreenRecordingOperation::~ScreenRecordingOperation() = default;

std::optional<std::string> ScreenRecordingOperation::recordingId() const {
  return env_.state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
}

ScreenCaptureRecorder::Target ScreenRecordingOperation::target() const {
  const RecordingState& s = env_.state;
  ScreenCaptureRecorder::Target t;
  t.displayId = s.displayId.value_or(0);
  t.window = s.window;
  t.applications = s.applications;
  t.excludingWindows = s.excludingWindows;
  t.excludingApplications = s.excludingApplications;
  t.screenFrame = s.customScreenFrame;
  t.windowFrameOverride = s.windowFrameOverride;
  t.captureRegion = s.captureRegion;
  return t;
}

void ScreenRecordingOperation::initializeScreenCaptureRecorder() {
  Logger::info("=== Initializing ScreenCaptureRecorder ===");
  if (env_.state.screenCaptureRecorder) {
    Logger::warning(
        "Previous ScreenCaptureRecorder instance exists - cleaning up before creating new one");
    env_.companions.forceCleanupWithCancellation();
    Clock::current().sleepFor(std::chrono::milliseconds(100));
  }
  if (!env_.state.displayId) {
    throw RecordingManagerError::make(RecordingManagerError::Kind::displayIdMissing);
  }
  const std::uint32_t displayId = *env_.state.displayId;
  Logger::info("Running pre-flight validation checks...");
  performPreflightValidation(displayId, env_.state.window);
  Logger::success("Pre-flight validation passed");
  Logger::info("Creating new ScreenCaptureRecorder for displayId: " + std::to_string(displayId));

  std::shared_ptr<ScreenCaptureRecorder> recorder;
  try {
    recorder = env_.recorders(target());
  } catch (...) {
    const auto error = std::current_exception();
    const std::string message = errorMessage(error);
    Logger::error("Failed to create ScreenCaptureRecorder: " + message);
    if (auto id = recordingId()) {
      Logger::info("Cleaning up temp files due to recorder creation failure");
      env_.tempFiles.cleanupTempFiles(*id);
    }
    // The user sees what went wrong, not the capture error's generic text.
    try {
      std::rethrow_exception(error);
    } catch (const ScreenRecordingError&) {
      throw RecordingManagerError::initializationFailed(message);
    }
  }
  installRecorderHooks(*recorder);
  Logger::success("ScreenCaptureRecorder created successfully");
  env_.state.screenCaptureRecorder = recorder;

  if (!recorder->recordableSourceRect()) {
    throw RecordingManagerError::make(RecordingManagerError::Kind::recordableSourceRectMissing);
  }
  if (!recorder->viewportDimensions()) {
    throw RecordingManagerError::make(RecordingManagerError::Kind::viewportDimensionsMissing);
  }
  storeViewportDimensions(*recorder);
  try {
    startScreenRecording(recorder, *recorder->recordableSourceRect());
  } catch (...) {
    Logger::error("Failed to start screen recording: " + errorMessage(std::current_exception()));
    if (auto id = recordingId()) {
      Logger::info("Cleaning up temp files due to recording start failure");
      env_.tempFiles.cleanupTempFiles(*id);
    }
    env_.state.screenCaptureRecorder.reset();
    throw;
  }
  Logger::info("=== ScreenCaptureRecorder initialization completed ===");
}

void ScreenRecordingOperation::installRecorderHooks(ScreenCaptureRecorder& recorder) {
  ScreenRecordingCompanions* companions = &env_.companions;
  recorder.setOnRecordingError([companions](std::exception_ptr error) {
    const std::string message = errorMessage(error);
    Logger::error("CRITICAL: Screen recording encountered a terminal error: " + message);
    Task<>::detached([companions, message](std::stop_token) {
      companions->finishRecording(RecordingManagerError::hardwareEncoderError(message));
    });
  });
  RecordingState* state = &env_.state;
  recorder.setOnStreamStopped([companions, state](const MediaError& error) {
    const auto displayId = state->displayId;
    Task<>::detached([companions, error, displayId](std::stop_token) {
      companions->handleCaptureStopped(error, displayId);
    });
  });
}

void ScreenRecordingOperation::performPreflightValidation(
    std::uint32_t displayId, const std::shared_ptr<CaptureWindow>& window) {
  const auto access = env_.companions.verifyScreenRecordingAccess();
  if (!access.granted) {
    Logger::error("Pre-flight check failed: Screen recording permission not granted");
    throw RecordingManagerError::make(RecordingManagerError::Kind::screenCapturePermissionDenied);
  }
  if (!access.contentVisible) {
    Logger::error(
        "Pre-flight check failed: Screen content unavailable despite permission being granted");
    throw RecordingManagerError::make(RecordingManagerError::Kind::screenContentUnavailable);
  }
  ShareableContent content;
  try {
    content = env_.provider.shareableContent(false, false);
  } catch (...) {
    Logger::error("Pre-flight check failed: Unable to get shareable content - " +
                  errorMessage(std::current_exception()));
    throw RecordingManagerError::make(RecordingManagerError::Kind::permissionCheckFailed);
  }
  std::shared_ptr<CaptureDisplay> display;
  for (const auto& d : content.displays) {
    if (d && d->displayID == displayId) {
      display = d;
      break;
    }
  }
  if (!display) {
    Logger::error("Pre-flight check failed: Display " + std::to_string(displayId) +
                  " not found in shareable content");
    throw RecordingManagerError::make(RecordingManagerError::Kind::displayIdMissing);
  }
  const Rect f = display->frame;
  if (!(f.width > 0 && f.height > 0)) {
    Logger::error("Pre-flight check failed: Display has invalid dimensions: " + shortest(f.width) +
                  "x" + shortest(f.height));
    throw RecordingManagerError::invalidDimensions("Display dimensions are invalid");
  }
  Logger::info("Pre-flight: Display validated - " + shortest(f.width) + "x" + shortest(f.height));
  if (window) {
    std::shared_ptr<CaptureWindow> found;
    for (const auto& w : content.windows) {
      if (w && w->windowID == window->windowID) {
        found = w;
        break;
      }
    }
    if (!found) {
      Logger::warning("Pre-flight check: Window " + std::to_string(window->windowID) +
                      " not found in current shareable content");
      return;
    }
    const Rect wf = found->frame;
    if (!(wf.width > 0 && wf.height > 0)) {
      Logger::error("Pre-flight check failed: Window has invalid dimensions: " +
                    shortest(wf.width) + "x" + shortest(wf.height));
      throw RecordingManagerError::invalidDimensions(
          "Window is minimized or has invalid dimensions");
    }
    Logger::info("Pre-flight: Window validated - " + shortest(wf.width) + "x" +
                 shortest(wf.height));
  }
  Logger::success("Pre-flight: All dimensions validated successfully");
}

void ScreenRecordingOperation::storeViewportDimensions(const ScreenCaptureRecorder& recorder) {
  ViewportDimensions v = *recorder.viewportDimensions();
  env_.state.storedViewportDimensions = v;
  if (!env_.state.customScreenFrame) {
    ViewportDimensions even = v;
    if (even.width % 2 != 0) even.width -= 1;
    if (even.height % 2 != 0) even.height -= 1;
    if (!(even == v)) {
      env_.state.storedViewportDimensions = even;
      Logger::info("Adjusted default viewportDimensions for API: " + std::to_string(even.width) +
                   "x" + std::to_string(even.height));
    }
    return;
  }
  auto evenOf = [](double d) {
    if (d != std::floor(d)) return static_cast<std::int64_t>(std::floor(d / 2)) * 2;
    auto i = static_cast<std::int64_t>(d);
    return i % 2 != 0 ? i - 1 : i;
  };
  ViewportDimensions custom{evenOf(env_.state.customScreenFrame->width),
                            evenOf(env_.state.customScreenFrame->height), v.pixel_ratio};
  env_.state.storedViewportDimensions = custom;
  Logger::info("Adjusted viewportDimensions for API: " + std::to_string(custom.width) + "x" +
               std::to_string(custom.height));
}

void ScreenRecordingOperation::startScreenRecording(
    const std::shared_ptr<ScreenCaptureRecorder>& recorder, const Rect& recordableSourceRect) {
  performOn(DispatchQueue::main(), [&] {
    env_.companions.dismissCountdown();
    env_.state.setPreparationOverlayDismissedForCapture(true);
  });

  // The companion video captures from before the main video's first frame,
  // so that it has the picture of that moment: started later, its first
  // picture would show the screen a second or more after it. Its stream
  // runs before the main capture starts; its writer is made meanwhile.
  const Continuation<bool> companionCapturing;
  const Continuation<bool> companionStarted = startAiInferenceCapture(true, companionCapturing);
  (void)companionCapturing.await(kCompanionStartBound);
  Continuation<bool> started;
  recorder->start([this, recorder, recordableSourceRect, started,
                   companionStarted](ScreenCaptureRecorder::StartResult result) {
    if (!result.startTime) {
      const std::string message = errorMessage(result.error);
      Logger::error("Screen recording failed with error: " + message);
      // The capture error's own message, not the platform's generic text.
      started.resume(std::make_exception_ptr(RecordingManagerError::screenCaptureError(message)));
      return;
    }
    const double startTime = *result.startTime;
    Logger::success("Screen recording started successfully.");
    env_.state.videoStartTimestamp = startTime;
    env_.companions.enableRecordingProtections();
    if (auto display = recorder->targetDisplay()) {
      env_.companions.startEventListening(recordableSourceRect, display->frame, startTime);
      recorder->alignEventsToFirstFrame();
    } else {
      Logger::error("Missing target display");
    }
    if (env_.aiRecorder) {
      if (const auto zero = env_.state.videoFirstFrameHostTime()) {
        env_.aiRecorder->alignToTimeZero(*zero);
      }
    }
    // The controls come up after the rest of this handler, on the main
    // queue; the start returns once they are up.
    DispatchQueue::main().async([this, started] {
      if (!liveRecordingUIInstalledFlag) installLiveRecordingUIIfNeeded();
      const auto bar = env_.companions.recordingBar();
      if (bar.exists && !bar.hiddenByUser) env_.companions.bringRecordingBarToFront();
      background_->tasks.add([companions = &env_.companions](std::stop_token) {
        try {
          companions->startCamera();
        } catch (...) {
          // The camera reports its own failures.
        }
      });
      started.resume(true);
    });
    env_.companions.ensureMicrophoneCaptureActive();
    if (env_.companions.hasSystemAudio()) Logger::success("System audio recording started");
    startMainVideoLiveUploadIfNeeded(*recorder);
    background_->tasks.add([this, companionStarted](std::stop_token) {
      companionStarted.await();
      startAiInferenceLiveUploadIfNeeded();
    });
  });
  started.await();
}

void ScreenRecordingOperation::installLiveRecordingUIIfNeeded() {
  if (liveRecordingUIInstalledFlag) {
    const auto bar = env_.companions.recordingBar();
    if (bar.exists && bar.visible && bar.alpha >= 0.99) {
      if (!bar.hiddenByUser) env_.companions.bringRecordingBarToFront();
      return;
    }
    kLiveUiLog.warning("Stale live-recording UI flag with hidden bar — reinstalling controls");
  }
  liveRecordingUIInstalledFlag = true;
  env_.companions.showRecordingBar();
  showCaptureScrim();
  env_.companions.showCameraBubble();
  if (!env_.companions.recordingBar().hiddenByUser) env_.companions.bringRecordingBarToFront();
}

void ScreenRecordingOperation::showCaptureScrim() {
  if (env_.state.window) {
    if (auto bounds = env_.companions.windowBounds(env_.state.window->windowID)) {
      env_.companions.showAreaScrim(*bounds);
      return;
    }
  }
  if (env_.state.captureRegion) {
    env_.companions.showAreaScrim(*env_.state.captureRegion);
  } else if (env_.state.customScreenFrame) {
    env_.companions.showAreaScrim(*env_.state.customScreenFrame);
  }
}

void ScreenRecordingOperation::clearLiveRecordingUIFlag() {
  DispatchQueue::main().async([] { liveRecordingUIInstalledFlag = false; });
}

bool ScreenRecordingOperation::liveRecordingUIInstalled() {
  return liveRecordingUIInstalledFlag;
}

Continuation<bool> ScreenRecordingOperation::startAiInferenceCapture(bool beforeTimeZero,
                                                                     Continuation<bool> capturing) {
  Continuation<bool> started;
  const auto id = recordingId();
  if (!env_.state.displayId || !id || !env_.aiRecorder) {
    capturing.resume(false);
    started.resume(false);
    return started;
  }
  AIInferenceVideoRecorder::Target t;
  const auto main = target();
  t.displayId = main.displayId;
  t.window = main.window;
  t.applications = main.applications;
  t.excludingWindows = main.excludingWindows;
  t.excludingApplications = main.excludingApplications;
  t.screenFrame = main.screenFrame;
  t.windowFrameOverride = main.windowFrameOverride;
  t.captureRegion = main.captureRegion;
  t.awaitsTimeZero = beforeTimeZero;
  t.capturing = [capturing] { capturing.resume(true); };
  // One grab serves both videos.
  if (const auto recorder = env_.state.screenCaptureRecorder) t.source = recorder->stream();
  background_->tasks.add([this, t, id = *id, started, capturing](std::stop_token) mutable {
    // The companion starts on the main video's time 0 once its first frame
    // is written (after a restart it may not be yet: then on its own).
    if (const auto recorder = env_.state.screenCaptureRecorder; recorder && !t.awaitsTimeZero) {
      if (const auto output = recorder->streamOutput()) {
        const auto written = output->snapshot();
        if (written.isFirstFrameWritten) t.timeZeroHostSeconds = written.firstSampleTime.seconds();
      }
    }
    try {
      env_.aiRecorder->startCapture(t, id);
    } catch (...) {
      // The recording goes on without this video.
      kScreenOperationLog.error("Companion video did not start: " +
                                errorMessage(std::current_exception()));
    }
    capturing.resume(false);
    // Started with the main video, its upload waits for the main one's.
    if (!t.awaitsTimeZero) startAiInferenceLiveUploadIfNeeded();
    started.resume(true);
  });
  return started;
}

void ScreenRecordingOperation::waitForBackgroundWork() {
  background_->tasks.waitForAll();
}

void ScreenRecordingOperation::pauseRecording() {
  Logger::info("Pausing screen recording");
  auto recorder = env_.state.screenCaptureRecorder;
  if (!recorder)
    throw RecordingManagerError::make(RecordingManagerError::Kind::recorderNotInitialized);
  recorder->pause();
  // The recorder's measure of the pause is the one every track cuts.
  const auto pausedAt = recorder->pauseStartHostSeconds();
  env_.companions.pauseMicrophone(pausedAt);
  env_.companions.pauseCamera(pausedAt);
  env_.companions.pauseSystemAudio(pausedAt);
  Logger::success("Screen recording successfully paused");
}

void ScreenRecordingOperation::resumeRecording() {
  Logger::info("Resuming screen recording");
  auto recorder = env_.state.screenCaptureRecorder;
  if (!recorder)
    throw RecordingManagerError::make(RecordingManagerError::Kind::recorderNotInitialized);
  recorder->resume();
  const auto paused = recorder->lastPauseSeconds();
  env_.companions.resumeMicrophone(paused);
  try {
    env_.companions.resumeCamera(paused);
  } catch (...) {
    // The screen and the voice go on without the camera.
    kScreenOperationLog.error("Failed to resume camera recording: " +
                              errorMessage(std::current_exception()));
  }
  env_.companions.resumeSystemAudio(paused);
  Logger::success("Screen recording successfully resumed");
}

void ScreenRecordingOperation::restartRecording() {
  Logger::info("Restarting screen recording");
  auto recorder = env_.state.screenCaptureRecorder;
  if (!recorder)
    throw RecordingManagerError::make(RecordingManagerError::Kind::recorderNotInitialized);
  recorder->restart();
  Logger::success("Screen recording successfully restarted");
  env_.state.setCompanionTimelineStartMediaTime(std::nullopt);
  env_.companions.restartCameraAndWaitForFirstFrame();
  env_.companions.restartMicrophone();
  env_.companions.resetSystemAudioForRestart();
  if (env_.aiRecorder) env_.aiRecorder->cancel();
  (void)startAiInferenceCapture(false);
}

ScreenRecordingOperation::CompletedFiles ScreenRecordingOperation::completeScreenRecording(
    const std::shared_ptr<ScreenCaptureRecorder>& recorder) {
  kScreenOperationLog.info("Starting completeScreenRecording method");
  logSystemState(recordingId().has_value());
  kScreenOperationLog.info("Preparing audio for completion...");
  bool prepareFailed = false;
  try {
    if (env_.companions.hasMicrophoneRecorder()) env_.companions.prepareMicrophoneForCompletion();
    kScreenOperationLog.success("Companion preparation completed successfully");
  } catch (...) {
    kScreenOperationLog.error(
        "Failed to prepare companions for completion: " + errorMessage(std::current_exception()) +
        " — will attempt salvage via complete()");
    prepareFailed = true;
  }

  CompletedFiles files;
  kScreenOperationLog.info("Calling recorder.complete() to finalize recording");
  const auto began = std::chrono::steady_clock::now();
  Continuation<ScreenCaptureRecorder::CompletionResult> done;
  recorder->complete([done](ScreenCaptureRecorder::CompletionResult r) { done.resume(r); });
  const auto result = done.await();
  kScreenOperationLog.info(formatString(
      "recorder.complete() finished in %.2fs",
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()));
  if (result.videoURL) {
    kScreenOperationLog.success("Screen recording completed successfully - Video: " +
                                result.videoURL->string());
    logVideoFileInfo(*result.videoURL);
    files.video = *result.videoURL;
  } else {
    const std::string description = errorMessage(result.error);
    const std::string message = "Screen recording completion failed: " + description;
    kScreenOperationLog.error(message);
    logRecordingCompletionError(result.error);
    if (const auto e = errorOf<ScreenRecordingError>(result.error)) {
      kScreenOperationLog.error("Recorder error details: " + e->debugDescription());
    }
    logSystemState(recordingId().has_value());
    const auto url = recorder->videoOutputURL();
    const auto size = fileSize(url);
    if (!size || *size <= 0) {
      kScreenOperationLog.error("Video could not be finalized and no video data was written");
      throw RecordingManagerError::recordingCompletionFailed(message);
    }
    kScreenOperationLog.error("Video could not be finalized — keeping the partial file " +
                              url.filename().string() + ": " + description);
    files.notices.emplace_back(kPartialVideoNotice);
    files.video = url;
  }

  const bool sessionFlag = env_.state.microphoneWasEnabledForSession;
  const bool liveRecorder =
      env_.companions.hasMicrophoneRecorder() && env_.companions.microphoneRecordingEnabled();
  const bool micEnabled = sessionFlag || liveRecorder;
  kScreenOperationLog.info(std::string("mic requirement decision — sessionFlag=") +
                           flag(sessionFlag) + " liveRecorder=" + flag(liveRecorder) +
                           " result=" + flag(micEnabled));
  if (prepareFailed) {
    kScreenOperationLog.error(std::string("prepareForCompletion failed earlier (micEnabled=") +
                              flag(micEnabled) + ") — attempting complete()/salvage");
  }
  std::optional<ScreenRecordingCompanions::MicrophoneFiles> mic;
  try {
    mic = env_.companions.completeMicrophone();
  } catch (...) {
    kScreenOperationLog.error("Microphone audio could not be finalized: " +
                              errorMessage(std::current_exception()));
  }
  if (mic) {
    files.spokenAudio = mic->spoken;
    files.microphoneAudio = mic->microphone;
  }
  if (micEnabled) {
    const auto size = files.microphoneAudio ? fileSize(*files.microphoneAudio) : std::nullopt;
    if (!size || *size < 1024) {
      kScreenOperationLog.error(
          "Microphone was enabled but final microphone URL is missing or not "
          "on disk — continuing without microphone audio. path=" +
          (files.microphoneAudio ? files.microphoneAudio->string() : std::string("nil")) +
          " spoken=" + (files.spokenAudio ? files.spokenAudio->string() : std::string("nil")) +
          " prepareFailed=" + flag(prepareFailed));
      files.spokenAudio.reset();
      files.microphoneAudio.reset();
      env_.state.microphoneWasEnabledForSession = false;
      if (!env_.state.microphoneLostDuringRecording) {
        files.notices.emplace_back(kMicrophoneLostNotice);
      }
    }
  }
  try {
    if (auto camera = env_.companions.stopCamera()) env_.state.cameraVideoUrl = *camera;
  } catch (...) {
    kScreenOperationLog.error("Failed to complete camera recording: " +
                              errorMessage(std::current_exception()));
  }
  try {
    if (env_.companions.hasSystemAudio()) {
      if (auto audio = env_.companions.completeSystemAudio()) env_.state.systemAudioUrl = *audio;
    }
  } catch (...) {
    kScreenOperationLog.error("Failed to complete system audio recording: " +
                              errorMessage(std::current_exception()));
  }
  performOn(DispatchQueue::main(), [&] { env_.companions.hideCameraBubble(); });
  env_.state.audioRecorder.reset();
  env_.state.cameraRecorder.reset();
  env_.state.systemAudioRecorder.reset();
  kScreenOperationLog.info(
      std::string("Successfully obtained recording URLs, proceeding "
                  "with API completion (micEnabled=") +
      flag(micEnabled) + ", micURL=" +
      (files.microphoneAudio ? files.microphoneAudio->string() : std::string("nil")) + ")");
  return files;
}

namespace {

struct UploadTarget {
  MultipartUploadKind kind;
  std::shared_ptr<const MultipartUploadHandle> handle;
  std::optional<std::filesystem::path> file;
  bool hasFileCondition;
  std::shared_ptr<LiveMultipartUploadSession>* session;
};

void startLiveUpload(RecordingState& state, const std::optional<std::string>& recordingId,
                     const Required<ScreenRecordingOperation::UploadSessionFactory>& make,
                     const UploadTarget& target) {
  const std::string label(LiveMultipartUploadSession::logLabelFor(target.kind));
  const bool multipart = target.handle && target.handle->isUsable();
  const bool team = state.currentTeamId.has_value();
  const bool hasRecordingId = recordingId.has_value();
  const bool fileReady = target.file.has_value();
  if (multipart && team && hasRecordingId && fileReady) {
    if (*target.session) (*target.session)->cancelPolling();
    auto session = make(target.kind, *state.currentTeamId, *recordingId, target.handle->upload_id,
                        target.handle->s3_key, *target.file);
    *target.session = session;
    session->startPolling();
    Logger::info(label + ": live upload session started recordingId=" + *recordingId);
    return;
  }
  std::string line = label + ": skipping live upload — multipart=" + flag(multipart) +
                     " team=" + flag(team) + " recordingId=" + flag(hasRecordingId);
  if (target.hasFileCondition) line += std::string(" fileReady=") + flag(fileReady);
  Logger::warning(line);
}

}  // namespace

void ScreenRecordingOperation::startMainVideoLiveUploadIfNeeded(
    const ScreenCaptureRecorder& recorder) {
  startLiveUpload(env_.state, recordingId(), env_.uploadSessions,
                  {MultipartUploadKind::mainVideo, env_.state.mainVideoUpload,
                   recorder.videoOutputURL(), false, &env_.state.mainVideoLiveUploadSession});
}

void ScreenRecordingOperation::startAiInferenceLiveUploadIfNeeded() {
  std::optional<std::filesystem::path> file;
  if (env_.aiRecorder) file = env_.aiRecorder->outputURL();
  startLiveUpload(env_.state, recordingId(), env_.uploadSessions,
                  {MultipartUploadKind::aiInferenceVideo, env_.state.aiInferenceVideoUpload, file,
                   true, &env_.state.aiInferenceLiveUploadSession});
}

void ScreenRecordingOperation::startCameraVideoLiveUploadIfNeeded() {
  startLiveUpload(
      env_.state, recordingId(), env_.uploadSessions,
      {MultipartUploadKind::cameraVideo, env_.state.cameraVideoUpload,
       env_.companions.cameraOutputURL(), true, &env_.state.cameraVideoLiveUploadSession});
}

}  // namespace quendix
