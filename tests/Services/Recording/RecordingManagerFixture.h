#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Services/Recording/QuietAPINeighbours.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingResourceManager.h"
#include "account/UserEndpoints.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/AudioRecorder.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix::test {

// What the manager asked of its neighbours, in order, from any thread.
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool has(const std::string& call) const {
    const auto c = all();
    return std::find(c.begin(), c.end(), call) != c.end();
  }
  // Position of the last `call`, or -1.
  int lastAt(const std::string& call) const {
    const auto c = all();
    const auto it = std::find(c.rbegin(), c.rend(), call);
    return it == c.rend() ? -1 : static_cast<int>(c.rend() - it - 1);
  }
  // Position of the first `call`, or -1.
  int at(const std::string& call) const {
    const auto c = all();
    const auto it = std::find(c.begin(), c.end(), call);
    return it == c.end() ? -1 : static_cast<int>(it - c.begin());
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Tracks that capture nothing: each call is logged; `fail` names calls that
// throw, `onCall` runs a hook on a call (to raise the microphone flag, say).
class InertTracks : public RecordingTracks {
 public:
  explicit InertTracks(CallLog& log) : log_(log) {}

  std::set<std::string> fail;
  std::map<std::string, std::function<void()>> onCall;
  bool recorder = false;
  double duration = 0;
  std::optional<double> firstFrame;
  CompletedFiles files;
  bool displayOnline = true;
  bool device = false;

  void prepareMicrophone() override { call("prepareMicrophone"); }
  void armMicrophone() override { call("armMicrophone"); }
  void cancelMicrophoneRecorder() override { call("cancelMicrophoneRecorder"); }
  void prepareSystemAudio() override { call("prepareSystemAudio"); }
  void cancelSystemAudio() override { call("cancelSystemAudio"); }
  void installLiveRecordingUI() override { call("installLiveRecordingUI"); }
  void clearLiveRecordingUIFlag() override { call("clearLiveRecordingUIFlag"); }
  void initializeScreenCapture() override {
    call("initializeScreenCapture");
    recorder = true;
  }
  void pauseScreen() override { call("pauseScreen"); }
  void resumeScreen() override { call("resumeScreen"); }
  void restartScreen() override { call("restartScreen"); }
  void resumeScreenAfterSystemStop() override { call("resumeScreenAfterSystemStop"); }
  bool hasScreenRecorder() override { return recorder; }
  double recordedDuration() override { return duration; }
  std::optional<double> videoStartTimestamp() override { return firstFrame; }
  CompletedFiles completeScreen() override {
    call("completeScreen");
    return files;
  }
  void attachMainVideoLiveUpload() override { call("attachMainVideoLiveUpload"); }
  void prepareEvents() override { call("prepareEvents"); }
  void pauseEvents() override { call("pauseEvents"); }
  void resumeEvents() override { call("resumeEvents"); }
  std::vector<TrackedEventData> captureEvents() override {
    call("captureEvents");
    return {};
  }
  void stopEvents() override { call("stopEvents"); }
  void cancelEvents() override { call("cancelEvents"); }
  void pauseAIInference() override { call("pauseAIInference"); }
  void resumeAIInference() override { call("resumeAIInference"); }
  std::optional<std::filesystem::path> finishAIInference() override {
    call("finishAIInference");
    return std::nullopt;
  }
  void cancelAIInference() override { call("cancelAIInference"); }
  void cancelCamera() override { call("cancelCamera"); }
  bool isDisplayOnline(std::uint32_t) override { return displayOnline; }
  bool hasDeviceRecording() override { return device; }
  void pauseDevice() override { call("pauseDevice"); }
  void resumeDevice() override { call("resumeDevice"); }
  void cancelDevice() override { call("cancelDevice"); }
  double deviceRecordedDuration() override { return duration; }
  CompletedFiles completeDevice() override {
    call("completeDevice");
    return files;
  }
  void pauseMicrophone() override { call("pauseMicrophone"); }
  void resumeMicrophone() override { call("resumeMicrophone"); }
  std::vector<std::shared_ptr<CaptureWindow>> resolveExcludedWindows(
      const std::vector<std::uint32_t>& numbers) override {
    std::string text = "resolveExcludedWindows";
    for (auto n : numbers) text += " " + std::to_string(n);
    log_.add(text);
    return {};
  }

 private:
  void call(const std::string& name) {
    log_.add(name);
    if (auto hook = onCall.find(name); hook != onCall.end()) hook->second();
    if (fail.count(name)) throw RecordingManagerError::screenCaptureError(name + " failed");
  }
  CallLog& log_;
};

// The on-screen neighbours and the program services, logging each call.
class LoggingNeighbours : public CountdownCard,
                          public RecordingControls,
                          public StartServices,
                          public RecordingServices {
 public:
  explicit LoggingNeighbours(CallLog& log) : log_(log) {}

  // Countdown card; the buttons as the card would press them (main thread).
  CountdownCard::Action cancelButton;
  CountdownCard::Action skipButton;
  void showForRect(const Rect& r, std::int64_t, Action onCancel, Action onSkip) override {
    log_.add("countdown rect " + std::to_string(int(r.width)) + "x" + std::to_string(int(r.height)));
    keep(std::move(onCancel), std::move(onSkip));
  }
  void showForDisplay(std::uint32_t id, std::int64_t, Action onCancel, Action onSkip) override {
    log_.add("countdown display " + std::to_string(id));
    keep(std::move(onCancel), std::move(onSkip));
  }
  void showStarting() override { log_.add("countdown starting"); }
  void close() override { log_.add("countdown close"); }
  std::optional<std::uint32_t> panelWindowNumber() override { return 303; }

  // Controls.
  bool permissions = true;
  bool ensureRecordingPermissions() override { return permissions; }
  void clearTargetSelection() override { log_.add("clearTargetSelection"); }
  void hideAllRecordingOverlays() override { log_.add("hideAllRecordingOverlays"); }
  std::optional<std::uint32_t> warmUpCameraBubble() override { return 101; }
  std::optional<std::uint32_t> warmUpRecordingBar() override { return 202; }
  void hideCameraBubble() override { log_.add("hideCameraBubble"); }
  void removeScrims() override { log_.add("removeScrims"); }
  void tearDownRecordingBar() override { log_.add("tearDownRecordingBar"); }
  void setFlag(Flag flag, bool value) override {
    static const char* names[] = {"completeLoading", "cancelLoading", "restartLoading", "paused"};
    log_.add(std::string("bar ") + names[int(flag)] + "=" + (value ? "true" : "false"));
  }

  // Start services.
  bool allows = true;
  std::optional<std::int64_t> freeBytes;
  std::function<void()> focus;
  bool allowsRecording() override { return allows; }
  std::optional<std::int64_t> freeDiskSpace() override { return freeBytes; }
  void focusWindow(const CaptureWindow&) override {
    log_.add("focusWindow");
    if (focus) focus();
  }
  // Not part of what these tests follow.
  void showSystemAudioSkippedNoticeIfNeeded() override {}
  std::optional<double> playStartCue() override {
    log_.add("playStartCue");
    return cueSeconds;
  }
  std::optional<double> cueSeconds;

  // Program services.
  std::optional<WorkspaceTargetStore::HandOff> handOffValue;
  std::optional<std::string> userId = std::string("user-1");
  bool keepLocalCopy = true;
  bool uploadAnswer = true;
  std::vector<RecordingSessionMarker> markers;
  std::vector<std::shared_ptr<RecordingUploadContext>> uploads;
  std::vector<std::string> askedReasons;
  std::optional<std::string> preservedReason;
  std::optional<WorkspaceTargetStore::HandOff> handOff() override { return handOffValue; }
  void clearHandOff() override { log_.add("clearHandOff"); }
  std::optional<std::string> signedInUserId() override { return userId; }
  void writeSessionMarker(const RecordingSessionMarker& marker) override {
    log_.add("writeSessionMarker");
    std::lock_guard lock(mutex_);
    markers.push_back(marker);
  }
  void removeRecordingDirectory(const std::string& id) override {
    log_.add("removeRecordingDirectory " + id);
  }
  void cleanupTempFiles(const std::string& id) override { log_.add("cleanupTempFiles " + id); }
  void abortMultipart(MultipartUploadKind kind, const std::string&, const std::string&,
                      const MultipartUploadHandle&) override {
    log_.add(std::string("abortMultipart ") + std::string(pathSegment(kind)));
  }
  void startTimeLimit() override { log_.add("startTimeLimit"); }
  void resetTimeLimitForNewTake() override { log_.add("resetTimeLimitForNewTake"); }
  bool preserveLocalCopy(const RecordingUploadContext&, const MediaFiles&,
                         const std::optional<std::string>& reason) override {
    log_.add("preserveLocalCopy");
    preservedReason = reason;
    return keepLocalCopy;
  }
  void setAwaitingDecisionReason(const std::optional<std::string>&,
                                 const std::string&) override {
    log_.add("setAwaitingDecisionReason");
  }
  void removeLocalCopy(const std::string&) override { log_.add("removeLocalCopy"); }
  void enqueueUpload(std::shared_ptr<RecordingUploadContext> context, MediaFiles) override {
    log_.add("enqueueUpload");
    std::lock_guard lock(mutex_);
    uploads.push_back(std::move(context));
  }
  bool askToUpload(const std::shared_ptr<RecordingUploadContext>&, const std::filesystem::path&,
                   const std::string& reason) override {
    log_.add("askToUpload");
    std::lock_guard lock(mutex_);
    askedReasons.push_back(reason);
    return uploadAnswer;
  }
  void showTooShortNotice() override { log_.add("showTooShortNotice"); }

 private:
  void keep(Action onCancel, Action onSkip) {
    cancelButton = std::move(onCancel);
    skipButton = std::move(onSkip);
  }
  CallLog& log_;
  std::mutex mutex_;
};

// The team lookup of the signed-in user; `hold` keeps it waiting until
// `release`.
class HeldUsers : public UserEndpoints {
 public:
  CurrentUserTeam getCurrentUserTeam() override {
    std::unique_lock lock(mutex_);
    ++calls_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_; });
    CurrentUserTeam team;
    team.publicId = "team-1";
    team.name = "Team";
    return team;
  }
  RecordingServerConsent updateRecordingConsent(const std::string&, std::int64_t, bool) override {
    throw std::logic_error("not used");
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    cv_.notify_all();
  }
  bool waitForCall() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_ > 0; });
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
  int calls_ = 0;
};

// A recording manager over inert tracks, logging neighbours and the local
// service; the manager's operations run on tasks while the test's thread
// drives the main queue.
class RecordingManagerFixture : public UploadIntegrationFixture {
 protected:
  RecordingManagerFixture() {
    defaults->set(RecordingPreparation::kCountdownSecondsKey, std::int64_t{3});
    defaults->set(std::string(RecordingPreferences::kStartBeepKey), false);
  }
  ~RecordingManagerFixture() override {
    users.release();
    if (manager) settle();
  }

  // Waits for what the manager left running, while the main queue runs.
  void settle() {
    EXPECT_TRUE(drive([this] { manager->waitForBackgroundWork(); }));
  }

  RecordingResourceManager::Neighbours resourceNeighbours() {
    RecordingResourceManager::Neighbours n;
    n.state = [this]() -> RecordingState& { return state; };
    n.disableProtections = [this] { calls.add("disableProtections"); };
    n.forceDisableProtections = [this] { calls.add("forceDisableProtections"); };
    n.cleanupTempFiles = [this](const std::string& id) { calls.add("resources temp files " + id); };
    n.cancelAudioRecorder = [](AudioRecorder&) {};
    n.cancelAIInferenceRecorder = [] {};
    n.cancelCameraRecorder = [](CameraRecorder&) {};
    n.clearLiveRecordingUIFlag = [this] { calls.add("resources clear ui flag"); };
    n.removeLiveRecordingControls = [this] { calls.add("removeLiveRecordingControls"); };
    return n;
  }

  RecordingManager::Environment environment() {
    auto api = quietAPINeighbours(this->api, users, state);

    RecordingErrorHandler::Neighbours errors;
    errors.state = [this]() -> RecordingState& { return state; };
    errors.sessions = [this]() -> RecordingSessionCenter& { return *sessions; };
    errors.resources = [this]() -> RecordingResourceManager& { return resources; };
    errors.presenter.closeCountdown = [this] { calls.add("error closes countdown"); };
    errors.presenter.showStartError = [this](const std::string& description, const std::string&) {
      std::lock_guard lock(shownMutex);
      shownErrors.push_back(description);
    };
    errors.presenter.showWorkspaceForbidden = [this](const std::string& message) {
      std::lock_guard lock(shownMutex);
      shownErrors.push_back(message);
    };

    RecordingFailureReport::Neighbours reports;
    reports.logExcerpt = [](auto, std::size_t) { return std::optional<std::string>("log"); };
    reports.send = [this](const std::string& team, const std::string& id,
                          const std::string& message, const std::string& phase,
                          const std::optional<std::string>& logData) {
      this->api->reportFailure(team, id, message, phase, logData);
    };

    return RecordingManager::Environment{state,
                                         *sessions,
                                         RecordingAPIManager(std::move(api)),
                                         RecordingErrorHandler(std::move(errors)),
                                         resources,
                                         RecordingFailureReport(std::move(reports)),
                                         preferences,
                                         tracks,
                                         neighbours,
                                         neighbours,
                                         neighbours,
                                         neighbours,
                                         masking};
  }

  // Runs `operation` on a task while the main queue runs; true when it
  // ended within the real time-out.
  bool drive(const std::function<void()>& operation,
             const std::function<void()>& whileRunning = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto task = Task<>::detached([operation](std::stop_token) { operation(); });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!task.isFinished() && std::chrono::steady_clock::now() < deadline) {
      loop.runUntil([&] { return task.isFinished(); }, std::chrono::milliseconds(5));
      if (whileRunning) whileRunning();
    }
    loop.runPending();
    return task.isFinished();
  }
  bool drive(void (RecordingManager::*op)()) {
    return drive([this, op] { (manager.get()->*op)(); });
  }

  // Starts a display recording; the countdown is let run out.
  bool start(const std::function<void()>& duringCountdown = {}) {
    bool counted = false;
    return drive([this] { manager->startRecording(parameters); },
                 [&] {
                   if (counted || !inCountdown()) return;
                   counted = true;
                   if (duringCountdown) duringCountdown();
                   if (clock.waitForPendingTimers(1, std::chrono::milliseconds(500))) {
                     clock.advance(std::chrono::seconds(3));
                   }
                 });
  }
  bool inCountdown() {
    return sessions->currentPhase() == RecordingSession::Phase::countdown && state.countdownTask;
  }
  std::shared_ptr<RecordingSession> liveSession() { return sessions->current(); }

  std::vector<std::string> errorsShown() {
    std::lock_guard lock(shownMutex);
    return shownErrors;
  }
  std::optional<std::string> storedRecordingId() {
    return defaults->stringForKey(std::string(RecordingState::kRecordingIdKey));
  }

  static RecordingManager::StartParameters displayParameters() {
    RecordingManager::StartParameters p;
    p.displayId = 7;
    p.recordingTypeString = "display";
    p.recordingTypeDetails = "Display";
    return p;
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::shared_ptr<RecordingSessionCenter> sessions = RecordingSessionCenter::create(*defaults);
  RecordingPreferences preferences{*defaults, nullptr, std::nullopt};
  CallLog calls;
  RecordingResourceManager resources{resourceNeighbours()};
  InertTracks tracks{calls};
  LoggingNeighbours neighbours{calls};
  SystemMaskingRandom masking;
  HeldUsers users;
  std::mutex shownMutex;
  std::vector<std::string> shownErrors;
  RecordingManager::StartParameters parameters = displayParameters();
  std::unique_ptr<RecordingManager> manager = std::make_unique<RecordingManager>(environment());
};

}  // namespace quendix::test
