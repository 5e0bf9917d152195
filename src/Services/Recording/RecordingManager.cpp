#include "Services/Recording/RecordingManager.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

#include "Services/Recording/RecordingResourceManager.h"
#include "Services/Recording/RecordingUploadContextFactory.h"
#include "capture/screen/NumberText.h"
#include "capture/screen/ScreenCaptureRecorder.h"
#include "events/normalization/EventNormalizationService.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"
#include "platform/media/MediaError.h"
#include "platform/screen_capture/CaptureWindow.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/AudioRecorder.h"
#include "recording_session/RecordingManagerError.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/pending/RecordingUploadContext.h"
#include "upload/records/MultipartUploadHandle.h"
#include "upload/records/MultipartUploadKind.h"

namespace quendix {

std::vector<std::string> RecordingManager::Neighbours::missing() const {
  return PortCheck()
      .require(tracks, "tracks")
      .require(services, "services")
      .require(countdown, "countdown")
      .require(controls, "controls")
      .require(start, "start")
      .missing();
}

namespace {

constexpr Logger::Component kErrorAnalysisLog{"ERROR_ANALYSIS"};
constexpr Logger::Component kErrorDiagnosticsLog{"ERROR_DIAGNOSTICS"};
constexpr Logger::Component kFinalErrorLog{"FINAL_ERROR"};
constexpr Logger::Component kRecorderDiagnosticsLog{"RECORDER_DIAGNOSTICS"};
constexpr Logger::Component kRecordingManagerLog{"RECORDING_MANAGER"};
constexpr Logger::Component kStartupSoundLog{"STARTUP_SOUND"};
constexpr Logger::Component kSystemDiagnosticsLog{"SYSTEM_DIAGNOSTICS"};

using Phase = RecordingSession::Phase;
using Flag = RecordingControls::Flag;

// Never destroyed: queue threads may still read these while the process
// exits.
const NeverDestroyed<std::string> kIsRecordingKey(RecordingState::kIsRecordingKey);
const NeverDestroyed<std::string> kRecordingIdKey(RecordingState::kRecordingIdKey);
const NeverDestroyed<Logger::Tags> kComponent(Logger::Tags{{"component", "RecordingManager"}});

void onMain(const std::function<void()>& block) {
  performOn(DispatchQueue::main(), block);
}

RecordingSession::Date dateFromSeconds(double secondsSince1970) {
  return RecordingSession::Date(std::chrono::duration_cast<RecordingSession::Date::duration>(
      std::chrono::duration<double>(secondsSince1970)));
}

double secondsSince1970(Clock::WallTime t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

std::optional<double> residentMegabytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream statm("/proc/self/statm");
  if (!(statm >> pages >> resident)) return std::nullopt;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

std::optional<RecordingManagerError> recordingError(const std::exception_ptr& error) {
  return errorOf<RecordingManagerError>(error);
}

// Runs a clean-up step whose failure must not stop the steps after it; the
// failure is logged with what failed.
template <typename Step>
void bestEffort(std::string_view what, Step&& step) {
  try {
    step();
  } catch (...) {
    kRecordingManagerLog.warning(std::string(what) +
                                 " failed: " + localizedDescription(std::current_exception()));
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// What the upload card says about a recording that stopped early or kept
// less than it captured; nothing when it did neither.
std::optional<std::string> stopNotice(std::exception_ptr interruption,
                                      const std::vector<std::string>& notices) {
  std::vector<std::string> reasons;
  if (interruption) reasons.push_back(RecordingManager::earlyStopReason(interruption));
  reasons.insert(reasons.end(), notices.begin(), notices.end());
  return reasons.empty() ? std::nullopt : std::optional<std::string>(joined(reasons));
}

std::exception_ptr missingRecordingId() {
  return std::make_exception_ptr(
      RecordingManagerError::recordingCompletionFailed("Recording ID is missing"));
}

// A failure of the start sequence, with where it was raised for the error
// handler's report.
struct StartFailure {
  std::exception_ptr error;
  std::source_location where;
};

[[noreturn]] void fail(const RecordingManagerError& error,
                       std::source_location where = std::source_location::current()) {
  throw StartFailure{std::make_exception_ptr(error), where};
}

}  // namespace

struct RecordingManager::Background {
  std::mutex mutex;
  std::vector<Task<>> tasks;
};

RecordingManager::RecordingManager(Environment environment)
    : env_(std::move(environment)),
      preparation_(env_.state),
      background_(std::make_shared<Background>()) {}

// ---------------------------------------------------------------------------
// Helpers

std::string RecordingManager::lifecycleWord() const {
  return std::string(rawValue(RecordingState::lifecycle(env_.sessions.currentPhase())));
}

std::optional<std::string> RecordingManager::recordingId() const {
  return env_.state.userDefaults.stringForKey(kRecordingIdKey);
}

void RecordingManager::setFlag(Flag flag, bool value) {
  DispatchQueue::main().async([&controls = env_.controls, flag, value] {
    controls.setFlag(flag, value);
  });
}

void RecordingManager::startBackground(std::function<void()> body) {
  auto task = Task<>::detached([body = std::move(body)](std::stop_token) { body(); });
  std::lock_guard lock(background_->mutex);
  background_->tasks.push_back(std::move(task));
}

void RecordingManager::waitForBackgroundWork() {
  for (;;) {
    std::vector<Task<>> tasks;
    {
      std::lock_guard lock(background_->mutex);
      tasks.swap(background_->tasks);
    }
    if (tasks.empty()) return;
    for (auto& task : tasks) {
      if (const std::exception_ptr error = task.wait()) {
        kRecordingManagerLog.warning("Background work failed: " + localizedDescription(error));
      }
    }
  }
}

void RecordingManager::forceCleanupWithCancellation() {
  env_.resources.forceCleanupWithCancellation();
}

void RecordingManager::stopLiveUploads() {
  auto& s = env_.state;
  for (auto* field : {&s.mainVideoLiveUploadSession, &s.aiInferenceLiveUploadSession,
                      &s.cameraVideoLiveUploadSession}) {
    if (*field) (*field)->stopPollingOnly();
    field->reset();
  }
}


// ---------------------------------------------------------------------------
// Start

void RecordingManager::startRecording(const StartParameters& parameters) {
  auto session = env_.sessions.begin(RecordingSession::Source::screen);
  if (!session) {
    kRecordingManagerLog.warning("startRecording ignored — a recording is already " +
                                 lifecycleWord());
    return;
  }
  runStart(session, parameters);
}

void RecordingManager::runStart(const std::shared_ptr<RecordingSession>& session,
                                const StartParameters& p) {
  std::optional<StartAnswer> answer;
  try {
    if (!preflight()) {
      session->transition(std::nullopt, Phase::done);
      return;
    }
    prepareTarget(p);
    presentCountdown(p);
    const auto request = beginStartRequest(p);
    if (!countDown(session, request)) return;
    answer = awaitServiceAnswer(p, request);
    if (endIfAbandoned(session, answer)) return;
    adoptAnswer(session, *answer);
    armTracks();
    if (endIfAbandoned(session, answer)) return;
    startScreenCapture();
    goLive(session, *answer);
  } catch (const StartFailure& failure) {
    failStart(failure.error, answer, failure.where);
  } catch (...) {
    failStart(std::current_exception(), answer, std::source_location::current());
  }
}

bool RecordingManager::preflight() {
  bool allowed = true;
  onMain([&] { allowed = env_.start.allowsRecording(); });
  if (!allowed) return false;
  if (!env_.controls.ensureRecordingPermissions()) {
    fail(RecordingManagerError::make(RecordingManagerError::Kind::permissionDenied));
  }
  if (const auto free = env_.start.freeDiskSpace(); free && *free < kMinimumFreeBytes) {
    fail(RecordingManagerError::notEnoughDiskSpace(*free));
  }
  auto& defaults = env_.state.userDefaults;
  if (defaults.boolForKey(kIsRecordingKey)) {
    kRecordingManagerLog.warning("Clearing stale isRecording flag before start");
    defaults.set(kIsRecordingKey, false);
  }
  return true;
}

void RecordingManager::prepareTarget(const StartParameters& p) {
  auto& state = env_.state;
  onMain([&] { env_.start.showSystemAudioSkippedNoticeIfNeeded(); });
  onMain([&] { env_.tracks.clearLiveRecordingUIFlag(); });

  state.setCompanionTimelineStartMediaTime(std::nullopt);
  env_.tracks.prepareEvents();
  state.configureTarget(p.displayId, p.window, p.excludingWindows, p.applications,
                        p.excludingApplications, p.screenFrame, p.windowFrameOverride,
                        p.captureRegion);
  state.isCountdownCancelled = false;
  state.isCountdownSkipped = false;
  state.setPreparationOverlayDismissedForCapture(false);
}

void RecordingManager::presentCountdown(const StartParameters& p) {
  onMain([&] { showPreparationOverlay(p); });
  onMain([&] {
    env_.controls.clearTargetSelection();
    env_.controls.hideAllRecordingOverlays();
  });
  if (const auto failure = focusTargetWindow(p)) {
    onMain([&] { env_.countdown.close(); });
    fail(RecordingManagerError::recordingPreparationFailed(*failure));
  }
}

std::optional<std::string> RecordingManager::focusTargetWindow(const StartParameters& p) {
  if (!p.window) return std::nullopt;
  try {
    onMain([&] { env_.start.focusWindow(*p.window); });
  } catch (...) {
    return localizedDescription(std::current_exception());
  }
  return std::nullopt;
}

bool RecordingManager::countDown(const std::shared_ptr<RecordingSession>& session,
                                 const Task<StartAnswer>& request) {
  auto& state = env_.state;
  auto countdown = Task<>::detached(
      [this](std::stop_token stop) { preparation_.countdownDelay(std::move(stop)); });
  // The card's buttons read the task on the main thread.
  onMain([&] { state.countdownTask = countdown; });
  session->transition(std::nullopt, Phase::countdown);
  countdown.value();

  if (state.isCountdownCancelled) {
    Logger::info("Recording was cancelled during countdown.");
    withdrawStartRequest(request);
    onMain([&] { env_.countdown.close(); });
    session->transition(std::nullopt, Phase::done);
    return false;
  }
  // Deleted during the countdown: nothing may be captured, and a recording
  // the service opens must not be left behind.
  return !endIfAbandoned(session, std::nullopt, &request);
}

RecordingManager::StartAnswer RecordingManager::awaitServiceAnswer(
    const StartParameters& p, const Task<StartAnswer>& request) {
  DispatchQueue::main().async([&countdown = env_.countdown] { countdown.showStarting(); });
  if (const auto failure = focusTargetWindow(p)) {
    withdrawStartRequest(request);
    fail(RecordingManagerError::recordingPreparationFailed("Failed to focus window: " + *failure));
  }
  try {
    return request.value();
  } catch (const CancellationError&) {
    fail(RecordingManagerError::recordingPreparationFailed(
        "Recording session setup was interrupted."));
  }
}

void RecordingManager::adoptAnswer(const std::shared_ptr<RecordingSession>& session,
                                   const StartAnswer& answer) {
  env_.state.currentTeamId = answer.teamId;
  env_.state.userDefaults.set(kRecordingIdKey, answer.recordingId);
  session->setRecordingId(answer.recordingId);
}

void RecordingManager::armTracks() {
  auto& state = env_.state;
  state.microphoneCaptureDidFail = false;
  state.microphoneWasEnabledForSession = false;
  state.microphoneLostDuringRecording = false;

  env_.tracks.prepareMicrophone();
  checkMicrophone(
      "Microphone prepare flagged failure — aborting start before screen "
      "init",
      "Microphone capture failed during preparation");
  excludeOwnWindows();
  env_.tracks.prepareSystemAudio();
  playStartCue();
  checkMicrophone("Microphone failed during start cue — aborting before arm/screen init",
                  "Microphone capture failed before recording started");
  env_.tracks.armMicrophone();
  checkMicrophone("Microphone arm flagged failure — aborting start before screen init",
                  "Microphone capture failed while arming");
}

void RecordingManager::excludeOwnWindows() {
  std::vector<std::uint32_t> ownWindows;
  onMain([&] {
    if (env_.preferences.isCameraEnabled()) {
      if (auto number = env_.controls.warmUpCameraBubble()) ownWindows.push_back(*number);
    }
    if (auto number = env_.controls.warmUpRecordingBar()) ownWindows.push_back(*number);
    if (auto number = env_.countdown.panelWindowNumber()) ownWindows.push_back(*number);
  });
  env_.state.excludingWindows = env_.tracks.resolveExcludedWindows(ownWindows);
}

void RecordingManager::playStartCue() {
  if (!env_.preferences.isStartBeepEnabled()) return;
  std::optional<double> cue;
  onMain([&] { cue = env_.start.playStartCue(); });
  if (!cue) {
    kStartupSoundLog.warning("Player unavailable; skipping start cue");
  } else if (*cue > 0) {
    Clock::current().sleepFor(
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(*cue)));
  }
}

void RecordingManager::startScreenCapture() {
  onMain([&] { env_.tracks.installLiveRecordingUI(); });
  env_.tracks.initializeScreenCapture();
  checkMicrophone(
      "Microphone failed during screen init — aborting before "
      "isRecording=true",
      "Microphone capture failed while starting screen recording");
}

Task<RecordingManager::StartAnswer> RecordingManager::beginStartRequest(const StartParameters& p) {
  return Task<StartAnswer>::detached([this, type = p.recordingTypeString,
                                      details = p.recordingTypeDetails](std::stop_token stop) {
    std::optional<std::string> team;
    // A web link may name the workspace, but only for the user it was made
    // for: another account's link must not file this user's recording.
    if (const auto handOff = env_.services.handOff(); handOff && handOff->teamId) {
      if (!handOff->userId || handOff->userId == env_.services.signedInUserId()) {
        team = handOff->teamId;
      } else {
        kRecordingManagerLog.warning(
            "Workspace hand-off belongs to another user — using the current "
            "team");
      }
    }
    if (!team) team = env_.apiManager.fetchCurrentTeam();
    checkCancellation(stop);
    // Once sent, the request runs to its answer: an answered start is
    // undone by the caller instead, so no recording is left open.
    // The marker goes to disk as soon as the answer is read, before the
    // program does anything else with it: a program killed from then on
    // leaves the marker, and the next launch cancels the recording on the
    // service.
    const auto userId = env_.services.signedInUserId();
    const auto started = env_.apiManager.startSession(
        *team, type, details, [this, userId](const RecordingAPIManager::StartedSession& opened) {
          env_.services.writeSessionMarker(RecordingSessionMarker::make(
              opened.recordingId, opened.teamId, userId, std::nullopt));
        });
    return StartAnswer{started.teamId, started.recordingId};
  });
}

void RecordingManager::withdrawStartRequest(const Task<StartAnswer>& request) {
  request.cancel();
  std::optional<StartAnswer> answer;
  try {
    answer = request.value();
  } catch (...) {
    return;
  }
  auto& state = env_.state;
  state.currentTeamId = answer->teamId;
  state.userDefaults.set(kRecordingIdKey, answer->recordingId);
  // Not cancelled: the marker stays for the next launch to cancel it.
  bestEffort("Cancelling withdrawn recording " + answer->recordingId, [&] {
    env_.apiManager.cancelCurrentRecording(answer->teamId);
    env_.services.removeRecordingDirectory(answer->recordingId);
  });
  state.userDefaults.removeObject(kRecordingIdKey);
  state.currentTeamId.reset();
  state.mainVideoUpload.reset();
  state.aiInferenceVideoUpload.reset();
  state.companionUploadUrls.reset();
  state.setCompanionTimelineStartMediaTime(std::nullopt);
}

bool RecordingManager::startWasAbandoned(const std::shared_ptr<RecordingSession>& session) const {
  const auto s = session->state();
  // The card's Cancel after the countdown, while the start is still in
  // flight, abandons the start as well.
  return s.phase == Phase::done || s.operation == RecordingSession::Operation::delete_ ||
         env_.state.isCountdownCancelled;
}

bool RecordingManager::endIfAbandoned(const std::shared_ptr<RecordingSession>& session,
                                      const std::optional<StartAnswer>& answer,
                                      const Task<StartAnswer>* unanswered) {
  if (!startWasAbandoned(session)) return false;
  if (unanswered) withdrawStartRequest(*unanswered);
  abandonStart(answer);
  return true;
}

void RecordingManager::abandonStart(const std::optional<StartAnswer>& answer) {
  kRecordingManagerLog.warning("Recording ended while starting — not going live");
  auto& state = env_.state;
  if (answer) {
    state.userDefaults.set(kRecordingIdKey, answer->recordingId);
    bestEffort("Cancelling abandoned recording " + answer->recordingId, [&] {
      env_.apiManager.cancelCurrentRecording(answer->teamId);
      env_.services.removeRecordingDirectory(answer->recordingId);
    });
  }
  env_.resources.forceCleanupWithCancellation();
  if (answer) {
    state.userDefaults.removeObject(kRecordingIdKey);
    state.userDefaults.set(kIsRecordingKey, false);
  }
  onMain([&] { env_.countdown.close(); });
  // Cancelled on the card: no delete ends this session for it.
  if (state.isCountdownCancelled) {
    if (const auto session = env_.sessions.current())
      session->transition(std::nullopt, Phase::done);
  }
}

void RecordingManager::failStart(std::exception_ptr error, const std::optional<StartAnswer>& answer,
                                 std::source_location where) {
  onMain([&] { env_.countdown.close(); });
  if (answer) {
    // The service opened the recording: cancel it (and its uploads) and
    // take down whatever the start had put on screen.
    env_.state.userDefaults.set(kRecordingIdKey, answer->recordingId);
    bestEffort("Cancelling failed start's recording " + answer->recordingId, [&] {
      env_.apiManager.cancelCurrentRecording(answer->teamId);
      env_.services.removeRecordingDirectory(answer->recordingId);
    });
    env_.resources.hideLiveRecordingUI();
    onMain([&] { env_.controls.hideCameraBubble(); });
  }
  env_.errorHandler.showError(error, where.file_name(), static_cast<int>(where.line()));
}

void RecordingManager::checkMicrophone(const char* logText, const char* detail) {
  if (!env_.state.microphoneCaptureDidFail) return;
  kRecordingManagerLog.error(logText);
  fail(RecordingManagerError::microphoneCaptureFailed(detail));
}

double RecordingManager::clockStart() {
  if (auto t = env_.tracks.videoStartTimestamp()) return *t;
  if (auto t = env_.state.videoStartTimestamp) return *t;
  return secondsSince1970(Clock::current().wallNow());
}

void RecordingManager::goLive(const std::shared_ptr<RecordingSession>& session,
                              const StartAnswer& answer) {
  auto& state = env_.state;
  state.recordingStartedAt = Clock::current().wallNow();
  state.userDefaults.set(kIsRecordingKey, true);
  session->restartClock(dateFromSeconds(clockStart()));
  if (state.isCountdownCancelled || !session->transition(std::nullopt, Phase::recording)) {
    abandonStart(answer);
    return;
  }
  env_.services.writeSessionMarker(RecordingSessionMarker::make(
      answer.recordingId, answer.teamId, env_.services.signedInUserId(),
      state.storedViewportDimensions));
  env_.services.startTimeLimit();
}

void RecordingManager::showPreparationOverlay(const StartParameters& p) {
  const auto seconds = env_.state.userDefaults.integerForKey(
      RecordingPreparation::kCountdownSecondsKey);
  std::weak_ptr<Background> alive = background_;
  auto onCancel = [this, alive] {
    if (!alive.lock()) return;
    env_.countdown.close();
    preparation_.cancelRecordingOnCountdown();
  };
  auto onSkip = [this, alive] {
    if (!alive.lock()) return;
    DispatchQueue::main().async([this, alive] {
      if (alive.lock()) env_.countdown.showStarting();
    });
    preparation_.skipCountdown();
  };
  if (p.windowFrameOverride) {
    env_.countdown.showForRect(*p.windowFrameOverride, seconds, onCancel, onSkip);
  } else if (p.window) {
    env_.countdown.showForRect(p.window->frame, seconds, onCancel, onSkip);
  } else if (!p.screenFrame) {
    env_.countdown.showForDisplay(p.displayId, seconds, onCancel, onSkip);
  } else {
    env_.countdown.showForRect(*p.screenFrame, seconds, onCancel, onSkip);
  }
}

// ---------------------------------------------------------------------------
// Delete

void RecordingManager::cancelRecording() {
  const auto session = env_.sessions.current();
  if (session && session->beginOperation(RecordingSession::Operation::delete_,
                                         {Phase::preparing, Phase::countdown, Phase::recording,
                                          Phase::paused})) {
    discardLiveRecording(session);
    return;
  }
  kRecordingManagerLog.warning("Delete ignored — the recording is " + lifecycleWord() + " or busy");
}

void RecordingManager::discardLiveRecording(const std::shared_ptr<RecordingSession>& session) {
  auto& state = env_.state;
  setFlag(Flag::cancelLoading, true);
  kRecordingManagerLog.info("Cancelling recording session...");
  stopLiveUploads();
  onMain([&] {
    env_.countdown.close();
    env_.controls.hideCameraBubble();
  });
  env_.resources.hideLiveRecordingUI();
  env_.tracks.cancelEvents();
  env_.tracks.cancelAIInference();
  env_.tracks.cancelDevice();
  env_.tracks.cancelCamera();
  env_.tracks.cancelSystemAudio();
  env_.services.clearHandOff();
  if (const auto team = state.currentTeamId) {
    bestEffort("Cancelling the discarded recording on the service",
               [&] { env_.apiManager.cancelCurrentRecording(*team); });
  }
  env_.resources.forceCleanupWithCancellation();
  state.isCountdownCancelled = false;
  state.isCountdownSkipped = false;
  state.resetState();
  setFlag(Flag::cancelLoading, false);
  if (session) session->transition(std::nullopt, Phase::done);
  kRecordingManagerLog.success("Recording cancelled and resources cleaned up successfully");
}

// ---------------------------------------------------------------------------
// Pause and resume

void RecordingManager::pauseRecording() {
  // Without a live recording there is nothing to pause, and a failure of
  // the absent tracks must not reach the user as an error.
  const auto session = env_.sessions.current();
  if (!session || session->phase() != Phase::recording) return;
  Logger::info("Pausing recording session");
  if (env_.tracks.hasDeviceRecording()) {
    env_.tracks.pauseDevice();
    env_.tracks.pauseMicrophone();
    session->transition(RecordingSession::PhaseSet{Phase::recording}, Phase::paused);
    setFlag(Flag::paused, true);
    return;
  }
  try {
    env_.tracks.pauseScreen();
  } catch (...) {
    handleLiveRecordingError(std::current_exception());
    return;
  }
  Logger::info("Audio pause/resume handled by ScreenRecordingOperation (single owner)");
  env_.tracks.pauseEvents();
  env_.tracks.pauseAIInference();
  if (const auto live = env_.sessions.current()) {
    live->transition(RecordingSession::PhaseSet{Phase::recording}, Phase::paused);
  }
  setFlag(Flag::paused, true);
  Logger::success("Recording successfully paused");
}

void RecordingManager::resumeRecording() {
  // Only a paused recording resumes: anything else would resume tracks
  // that never paused, or raise an error with no recording to show it on.
  const auto session = env_.sessions.current();
  if (!session) return;
  const auto s = session->state();
  if (s.operation || s.phase != Phase::paused) return;
  if (s.interruption) {
    resumeAfterInterruption();
    return;
  }
  resumeTracks();
}

void RecordingManager::resumeTracks() {
  Logger::info("Resuming recording session");
  if (env_.tracks.hasDeviceRecording()) {
    env_.tracks.resumeDevice();
    try {
      env_.tracks.resumeMicrophone();
    } catch (...) {
      handleLiveRecordingError(std::current_exception());
      return;
    }
    if (const auto live = env_.sessions.current()) {
      live->transition(RecordingSession::PhaseSet{Phase::paused}, Phase::recording);
    }
    setFlag(Flag::paused, false);
    return;
  }
  try {
    env_.tracks.resumeScreen();
  } catch (...) {
    handleLiveRecordingError(std::current_exception());
    return;
  }
  Logger::info("Audio pause/resume handled by ScreenRecordingOperation (single owner)");
  env_.tracks.resumeEvents();
  env_.tracks.resumeAIInference();
  if (const auto live = env_.sessions.current()) {
    live->transition(RecordingSession::PhaseSet{Phase::paused}, Phase::recording);
  }
  setFlag(Flag::paused, false);
  Logger::success("Recording successfully resumed");
}

void RecordingManager::resumeAfterInterruption() {
  const auto session = env_.sessions.current();
  if (!session || !session->interruption() || !env_.tracks.hasScreenRecorder()) return;
  try {
    env_.tracks.resumeScreenAfterSystemStop();
  } catch (...) {
    kRecordingManagerLog.error("Couldn't resume capture: " +
                               localizedDescription(std::current_exception()));
    env_.sessions.emit(RecordingEvent::captureResumeFailed(
        "Quendix couldn\u2019t resume the screen capture. Stop and upload what you have, or "
        "delete it."));
    return;
  }
  resumeTracks();
  if (session->phase() == Phase::recording) env_.sessions.emit(RecordingEvent::captureResumed());
}

void RecordingManager::handleLiveRecordingError(std::exception_ptr error) {
  const auto session = env_.sessions.current();
  if (!session) {
    const auto here = std::source_location::current();
    env_.errorHandler.showError(error, here.file_name(), static_cast<int>(here.line()));
    return;
  }
  const auto phase = session->phase();
  if (phase == Phase::recording || phase == Phase::paused) {
    startBackground([this, error] { finishRecording(error); });
    return;
  }
  kRecordingManagerLog.error("Ignoring " + localizedDescription(error) +
                             " while the recording is " + lifecycleWord());
}

// ---------------------------------------------------------------------------
// Restart

void RecordingManager::restartRecording() {
  if (env_.tracks.hasDeviceRecording()) {
    kRecordingManagerLog.warning("Restart isn't supported for iPhone/iPad recordings — ignored");
    return;
  }
  const auto session = env_.sessions.current();
  if (!session || !session->beginOperation(RecordingSession::Operation::restart,
                                           {Phase::recording, Phase::paused})) {
    kRecordingManagerLog.warning("Restart ignored — the recording is " + lifecycleWord() +
                                 " or busy");
    return;
  }
  setFlag(Flag::restartLoading, true);
  Logger::info("Restarting recording session");
  auto& state = env_.state;
  std::exception_ptr failure;
  try {
    const auto team = state.currentTeamId;
    const auto id = recordingId();
    if (!team || !id) {
      throw RecordingManagerError::invalidConfiguration("Missing team or recording id for restart");
    }
    stopLiveUploads();
    {
      TaskGroup aborts;
      const std::pair<MultipartUploadKind, std::shared_ptr<const MultipartUploadHandle>> uploads[] =
          {{MultipartUploadKind::mainVideo, state.mainVideoUpload},
           {MultipartUploadKind::aiInferenceVideo, state.aiInferenceVideoUpload}};
      for (const auto& [kind, handle] : uploads) {
        if (!handle) continue;
        aborts.add([this, kind, handle, team, id](std::stop_token) {
          bestEffort("Aborting the " + std::string(pathSegment(kind)) + " upload",
                     [&] { env_.services.abortMultipart(kind, *team, *id, *handle); });
        });
      }
      aborts.waitForAll();
    }
    if (state.microphoneLostDuringRecording) {
      if (state.audioRecorder) {
        env_.tracks.cancelMicrophoneRecorder();
        state.audioRecorder.reset();
      }
      state.microphoneCaptureDidFail = false;
      state.microphoneWasEnabledForSession = false;
    }
    env_.apiManager.refreshUploadTargets(*team, *id);
    env_.apiManager.restartSession(*team, *id);
    env_.tracks.restartScreen();

    state.aiInferenceVideoUrl.reset();
    env_.tracks.attachMainVideoLiveUpload();
    if (state.microphoneCaptureDidFail &&
        (state.microphoneWasEnabledForSession ||
         (state.audioRecorder && state.audioRecorder->isRecordingEnabled()))) {
      kRecordingManagerLog.error("Microphone restart failed — aborting restart orchestrator");
      throw RecordingManagerError::microphoneCaptureFailed("Microphone could not be restarted");
    }
    setFlag(Flag::paused, false);
    session->transition(RecordingSession::PhaseSet{Phase::paused}, Phase::recording,
                        RecordingSession::Operation::restart);
    session->restartClock(dateFromSeconds(clockStart()));
    env_.sessions.emit(RecordingEvent::captureResumed());
    env_.services.resetTimeLimitForNewTake();
    Logger::success("Recording successfully restarted");
  } catch (...) {
    failure = std::current_exception();
  }
  session->endOperation(RecordingSession::Operation::restart);
  setFlag(Flag::restartLoading, false);
  if (failure) handleLiveRecordingError(failure);
}

// ---------------------------------------------------------------------------
// Completion

void RecordingManager::completeRecording() {
  std::optional<double> recorded;
  if (env_.tracks.hasScreenRecorder()) {
    recorded = env_.tracks.recordedDuration();
  } else if (env_.tracks.hasDeviceRecording()) {
    recorded = env_.tracks.deviceRecordedDuration();
  }
  if (recorded) {
    const double duration = *recorded;
    if (duration < kMinimumDurationSeconds) {
      const auto session = env_.sessions.current();
      if (!session) return;
      if (!session->transition(RecordingSession::PhaseSet{Phase::recording, Phase::paused},
                               Phase::finishing)) {
        return;
      }
      kRecordingManagerLog.info(
          formatString("Stopped after %.2f s — too short, discarding", duration));
      Logger::metric("recording.discarded_too_short", duration, kComponent);
      discardLiveRecording(session);
      onMain([&] { env_.services.showTooShortNotice(); });
      return;
    }
  }
  finishRecording(nullptr);
}

void RecordingManager::finishRecording(std::exception_ptr interruption) {
  const auto session = env_.sessions.current();
  if (!session || !session->transition(RecordingSession::PhaseSet{Phase::recording, Phase::paused},
                                       Phase::finishing)) {
    kRecordingManagerLog.warning(
        "finishRecording ignored (interruption: " +
        (interruption ? localizedDescription(interruption) : std::string("none")) +
        ") — lifecycle is " + lifecycleWord());
    return;
  }
  beginFinishing(interruption);
  const auto offset = microphoneLead();
  clearTargetMarks();
  collectEventsAndCompanion();
  const auto completed = completeTracks();
  takeDownLiveRecording();
  if (!completed.files) {
    failWithNothingToKeep(
        session, false,
        completed.error ? completed.error : (interruption ? interruption : missingRecordingId()));
    return;
  }
  keepRecording(session, *completed.files, interruption, offset);
}

void RecordingManager::beginFinishing(std::exception_ptr interruption) {
  if (interruption) {
    kRecordingManagerLog.error("Recording interrupted — finishing what was captured: " +
                               localizedDescription(interruption));
  }
  kRecordingManagerLog.info("Starting completeRecording process");
  setFlag(Flag::completeLoading, true);
  logInitialSystemState();
}

std::optional<double> RecordingManager::microphoneLead() {
  const auto offset = env_.state.microphoneOffsetSeconds();
  if (offset) {
    const auto ms = static_cast<long long>(std::llround(*offset * 1000));
    kRecordingManagerLog.info("Microphone leads the video by " + std::to_string(ms) + " ms");
    Logger::metric("recording.microphone_offset_ms", *offset * 1000, kComponent);
  }
  return offset;
}

void RecordingManager::clearTargetMarks() {
  onMain([&] {
    env_.controls.removeScrims();
    env_.controls.clearTargetSelection();
  });
}

void RecordingManager::collectEventsAndCompanion() {
  const bool capturedEvents = captureEvents();
  finishCompanionVideo();
  if (capturedEvents) {
    kRecordingManagerLog.info("Stopping event tracking after successful event capture");
  }
  env_.tracks.stopEvents();
}

bool RecordingManager::captureEvents() {
  auto& state = env_.state;
  kRecordingManagerLog.info("Capturing events data asynchronously");
  try {
    auto events =
        EventNormalizationService::maskTypedText(env_.tracks.captureEvents(), env_.masking);
    kRecordingManagerLog.info("Async captured events count: " + std::to_string(events.size()));
    state.capturedRawEvents = std::move(events);
    return true;
  } catch (...) {
    kRecordingManagerLog.error("Failed to capture events — continuing without them: " +
                               localizedDescription(std::current_exception()));
    state.capturedRawEvents = std::vector<TrackedEventData>{};
    return false;
  }
}

void RecordingManager::finishCompanionVideo() {
  if (!recordingId()) return;
  try {
    env_.state.aiInferenceVideoUrl = env_.tracks.finishAIInference();
  } catch (...) {
    Logger::warning("Failed to finalize AI inference video: " +
                    localizedDescription(std::current_exception()));
    env_.state.aiInferenceVideoUrl.reset();
  }
}

RecordingManager::CompletedTracks RecordingManager::completeTracks() {
  kRecordingManagerLog.info("Starting screen recording completion process");
  CompletedTracks completed;
  if (env_.tracks.hasScreenRecorder()) {
    try {
      completed.files = env_.tracks.completeScreen();
      kRecordingManagerLog.success("Screen recording completion finished");
    } catch (...) {
      completed.error = std::current_exception();
      kRecordingManagerLog.error("❌ Recording completion failed with error: " +
                                 localizedDescription(completed.error));
      logCompletionDiagnostics(completed.error);
    }
  } else if (env_.tracks.hasDeviceRecording()) {
    try {
      completed.files = env_.tracks.completeDevice();
    } catch (...) {
      completed.error = std::current_exception();
      kRecordingManagerLog.error("Device recording completion failed: " +
                                 localizedDescription(completed.error));
    }
  } else {
    kRecordingManagerLog.error("Screen recorder not initialized");
    completed.error = std::make_exception_ptr(
        RecordingManagerError::make(RecordingManagerError::Kind::recorderNotInitialized));
  }
  return completed;
}

void RecordingManager::takeDownLiveRecording() {
  auto& state = env_.state;
  state.userDefaults.set(kIsRecordingKey, false);
  setFlag(Flag::completeLoading, false);
  onMain([&] { env_.controls.tearDownRecordingBar(); });
  onMain([&] { env_.tracks.clearLiveRecordingUIFlag(); });
  env_.resources.cleanupRecordingResources(false);
  state.isCountdownCancelled = false;
  state.isCountdownSkipped = false;
}

void RecordingManager::keepRecording(const std::shared_ptr<RecordingSession>& session,
                                     const RecordingTracks::CompletedFiles& completed,
                                     std::exception_ptr interruption,
                                     std::optional<double> microphoneOffset) {
  auto& state = env_.state;
  const auto context =
      makeRecordingUploadContext(state, session, microphoneOffset, env_.services.signedInUserId());
  if (!context) {
    failWithNothingToKeep(session, true, interruption ? interruption : missingRecordingId());
    return;
  }
  const auto reason = stopNotice(interruption, completed.notices);
  const RecordingServices::MediaFiles files{completed.video, completed.spokenAudio,
                                            completed.microphoneAudio};
  const bool keptLocalCopy = env_.services.preserveLocalCopy(*context, files, reason);

  state.resetState();
  session->transition(std::nullopt, Phase::kept);

  if (reason) {
    reportEarlyStop(*context, *reason, interruption);
    if (!confirmUpload(session, context, files.video, *reason, keptLocalCopy)) return;
  }
  startBackground([&services = env_.services, context, files] {
    services.enqueueUpload(context, files);
  });
  kRecordingManagerLog.success(
      "Local recording completion and handover to upload window successful");
}

void RecordingManager::reportEarlyStop(const RecordingUploadContext& context,
                                       const std::string& reason, std::exception_ptr interruption) {
  reportRecordingFailure(
      interruption
          ? interruption
          : std::make_exception_ptr(RecordingManagerError::recordingCompletionFailed(reason)),
      interruption ? "recording" : "completion", context.teamId(), context.recordingId(),
      context.startedAt());
}

bool RecordingManager::confirmUpload(const std::shared_ptr<RecordingSession>& session,
                                     const std::shared_ptr<RecordingUploadContext>& context,
                                     const std::filesystem::path& video, const std::string& reason,
                                     bool keptLocalCopy) {
  if (env_.services.askToUpload(context, video, reason)) {
    if (keptLocalCopy)
      env_.services.setAwaitingDecisionReason(std::nullopt, context->recordingId());
    return true;
  }
  discardFinishedRecording(*context, keptLocalCopy);
  session->transition(std::nullopt, Phase::done);
  return false;
}

// ---------------------------------------------------------------------------
// Interruptions and failures

void RecordingManager::handleCaptureStopped(std::exception_ptr error,
                                            std::optional<std::uint32_t> displayId) {
  const auto session = env_.sessions.current();
  if (!session) return;
  const auto s = session->state();
  if (s.phase != Phase::recording && s.phase != Phase::paused) return;
  if (s.operation) {
    kRecordingManagerLog.info(std::string("Capture stop during ") +
                              std::string(rawValue(*s.operation)) + " — left to it");
    return;
  }
  kRecordingManagerLog.error("Screen capture stopped by the system — pausing: " +
                             localizedDescription(error));
  Logger::metric("recording.capture_interrupted", 1, kComponent);
  if (session->phase() == Phase::recording) {
    bestEffort("Pausing the interrupted screen recording", [&] { env_.tracks.pauseScreen(); });
    env_.tracks.pauseEvents();
    env_.tracks.pauseAIInference();
  }
  const std::string notice = !displayId || env_.tracks.isDisplayOnline(*displayId)
                                 ? "Recording paused. The screen capture stopped."
                                 : "Recording paused. The display was disconnected.";
  if (session->interrupt(notice)) {
    setFlag(Flag::paused, true);
    env_.sessions.emit(RecordingEvent::captureInterrupted(notice));
  }
}

std::string RecordingManager::earlyStopReason(std::exception_ptr error) {
  if (const auto e = recordingError(error)) {
    switch (e->kind()) {
      case RecordingManagerError::Kind::screenCaptureError:
        return "The screen capture stopped (for example, a display was disconnected or the X "
               "server went away).";
      case RecordingManagerError::Kind::microphoneCaptureFailed:
        return "The microphone stopped working (for example, it was disconnected).";
      case RecordingManagerError::Kind::hardwareEncoderError:
        return "Quendix couldn\u2019t keep saving the video (for example, the disk is full).";
      case RecordingManagerError::Kind::permissionDenied:
        return "Microphone access was turned off.";
      default:
        break;
    }
  }
  return localizedDescription(error);
}

void RecordingManager::failWithNothingToKeep(const std::shared_ptr<RecordingSession>& session,
                                             bool wroteVideo, std::exception_ptr error) {
  auto& state = env_.state;
  kRecordingManagerLog.error("❌ Recording completion failed with error: " +
                             localizedDescription(error));
  logFinalErrorState(error);
  reportRecordingFailure(error, "completion", state.currentTeamId, recordingId(),
                         state.recordingStartedAt);
  state.capturedRawEvents.reset();
  state.setCapturedThumbnailData(std::nullopt);
  state.aiInferenceVideoUrl.reset();
  if (wroteVideo) {
    // The folder stays for the recovery at the next launch.
    state.userDefaults.removeObject(kRecordingIdKey);
  } else if (const auto id = recordingId()) {
    env_.services.removeRecordingDirectory(*id);
  }
  if (session) session->transition(std::nullopt, Phase::done);
  const auto here = std::source_location::current();
  env_.errorHandler.showError(error, here.file_name(), static_cast<int>(here.line()));
}

Task<> RecordingManager::reportRecordingFailure(
    std::exception_ptr error, const std::string& phase, const std::optional<std::string>& teamId,
    const std::optional<std::string>& recordingId,
    std::optional<std::chrono::system_clock::time_point> startedAt) {
  auto task = env_.failureReport.report(std::move(error), phase, teamId, recordingId, startedAt);
  // Kept with the other background work, so whoever waits for that (quit,
  // tests) also waits for the report instead of leaving it running.
  std::lock_guard lock(background_->mutex);
  background_->tasks.push_back(task);
  return task;
}

void RecordingManager::discardFinishedRecording(RecordingUploadContext& context,
                                                bool keptLocalCopy) {
  kRecordingManagerLog.info("User discarded the interrupted recording");
  bestEffort("Cancelling the discarded recording " + context.recordingId() + " on the service",
             [&] { env_.apiManager.cancelRecording(context); });
  env_.services.clearHandOff();
  if (keptLocalCopy) env_.services.removeLocalCopy(context.recordingId());
  env_.services.cleanupTempFiles(context.recordingId());
}

// ---------------------------------------------------------------------------
// Diagnostics

void RecordingManager::logInitialSystemState() {
  kSystemDiagnosticsLog.info("=== Initial System State ===");
  if (const auto mb = residentMegabytes()) {
    kSystemDiagnosticsLog.info(formatString("Memory usage: %.2f MB", *mb));
  }
  kSystemDiagnosticsLog.info("=== End Initial System State ===");
}

void RecordingManager::logFinalErrorState(std::exception_ptr error) {
  const auto& defaults = env_.state.userDefaults;
  kFinalErrorLog.error("=== Final Error State Summary ===");
  kFinalErrorLog.error("This is the error that will be shown to the user");
  kFinalErrorLog.error("Error: " + localizedDescription(error));
  kFinalErrorLog.error("Recording ID: " + recordingId().value_or("nil"));
  kFinalErrorLog.error("Team ID: " + env_.state.currentTeamId.value_or("nil"));
  kFinalErrorLog.error(std::string("Is Recording: ") +
                       (defaults.boolForKey(kIsRecordingKey) ? "true" : "false"));
  kFinalErrorLog.error("=== End Final Error State ===");
}

void RecordingManager::logCompletionDiagnostics(std::exception_ptr error) {
  kErrorAnalysisLog.error("=== Recording Completion Error Details ===");
  std::optional<std::pair<std::string, long>> domainAndCode;
  try {
    std::rethrow_exception(error);
  } catch (const MediaError& e) {
    kErrorAnalysisLog.error(std::string("Error type: ") + typeid(e).name());
    domainAndCode.emplace(e.domain(), e.code());
  } catch (const std::exception& e) {
    kErrorAnalysisLog.error(std::string("Error type: ") + typeid(e).name());
  } catch (...) {
    kErrorAnalysisLog.error("Error type: not a standard exception");
  }
  kErrorAnalysisLog.error("Error description: " + localizedDescription(error));
  if (domainAndCode) {
    kErrorAnalysisLog.error("Error domain: " + domainAndCode->first);
    kErrorAnalysisLog.error("Error code: " + std::to_string(domainAndCode->second));
  }
  if (const auto e = recordingError(error)) {
    kErrorAnalysisLog.error("RecordingManagerError type: " +
                            std::to_string(static_cast<int>(e->kind())));
  }
  kErrorAnalysisLog.error("=== End Error Details ===");

  kErrorDiagnosticsLog.error("=== System State at Error ===");
  if (const auto mb = residentMegabytes()) {
    kErrorDiagnosticsLog.error(formatString("Memory usage: %.2f MB", *mb));
  }
  struct statvfs fs {};
  const auto tmp = std::filesystem::temp_directory_path();
  if (::statvfs(tmp.c_str(), &fs) == 0) {
    kErrorDiagnosticsLog.error(formatString(
        "Available disk space: %.2f GB", double(fs.f_bavail) * double(fs.f_frsize) / 1073741824.0));
  } else {
    kErrorDiagnosticsLog.error(std::string("Could not check disk space: ") + std::strerror(errno));
  }
  kErrorDiagnosticsLog.error("=== End System State ===");

  const auto recorder = env_.state.screenCaptureRecorder;
  if (!recorder) return;
  kRecorderDiagnosticsLog.error("=== Recorder State at Failure ===");
  kRecorderDiagnosticsLog.error(std::string("Recorder is paused: ") +
                                (recorder->isPaused() ? "true" : "false"));
  kRecorderDiagnosticsLog.error("Display scale factor: " +
                                std::to_string(recorder->displayScaleFactor()));
  if (const auto rect = recorder->recordableSourceRect()) {
    kRecorderDiagnosticsLog.error(formatString("Recordable source rect: (%g, %g, %g, %g)", rect->x,
                                               rect->y, rect->width, rect->height));
  }
  if (const auto viewport = recorder->viewportDimensions()) {
    kRecorderDiagnosticsLog.error("Viewport dimensions: " + std::to_string(viewport->width) + "x" +
                                  std::to_string(viewport->height));
  }
  kRecorderDiagnosticsLog.error("=== End Recorder State ===");
}

}  // namespace quendix
