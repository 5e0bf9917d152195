#include "recording_hud/RecordingBarController.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <sstream>

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"

namespace quendix::hud {

std::vector<std::string> RecordingBarController::Neighbours::missing() const {
  return PortCheck()
      .require(toggleNotes, "toggleNotes")
      .require(isNotesVisible, "isNotesVisible")
      .require(toggleCameraPreview, "toggleCameraPreview")
      .require(orderCameraBubbleOut, "orderCameraBubbleOut")
      .require(endDeviceDiscoveryForRecording, "endDeviceDiscoveryForRecording")
      .missing();
}

namespace {

using design::DSHUDPanel;
using design::HUDPanelSupport;

template <typename F, typename... Args>
auto callOr(const F& function, decltype(function(std::declval<Args>()...)) fallback,
            Args&&... args) {
  return function ? function(std::forward<Args>(args)...) : fallback;
}

void run(const std::function<void(std::function<void()>)>& action, std::function<void()> done) {
  if (action) {
    action(std::move(done));
  } else if (done) {
    done();
  }
}

BottomLeftOriginRect integral(const BottomLeftOriginRect& r) {
  const double minX = std::floor(r.minX());
  const double minY = std::floor(r.minY());
  return {minX, minY, std::ceil(r.maxX()) - minX, std::ceil(r.maxY()) - minY};
}

std::string typographic(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      out += "\u2019";
      ++i;
    } else if (text.compare(i, 3, "...") == 0) {
      out += "\u2026";
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// "12,34" into two numbers; empty and unreadable parts are dropped.
std::optional<Point> parseOrigin(const std::string& text) {
  std::vector<double> numbers;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    if (part.empty()) continue;
    double value = 0;
    const char* begin = part.data();
    const char* end = begin + part.size();
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    const auto [stop, failure] = std::from_chars(begin, end, value);
    if (failure == std::errc() && stop == end && std::isfinite(value)) numbers.push_back(value);
  }
  if (numbers.size() != 2) return std::nullopt;
  return Point{numbers[0], numbers[1]};
}

std::string originText(const BottomLeftOriginRect& frame) {
  return std::to_string(static_cast<long long>(std::trunc(frame.minX()))) + "," +
         std::to_string(static_cast<long long>(std::trunc(frame.minY())));
}

bool contains(const BottomLeftOriginRect& r, Point p) {
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

}  // namespace

std::optional<BarScreen> BarScreens::screenOfDisplay(std::uint32_t displayId) const {
  for (const auto& screen : screens()) {
    if (screen.displayId == displayId) return screen;
  }
  return std::nullopt;
}

std::optional<BarScreen> BarScreens::screenUnderPointer() const {
  const auto all = screens();
  if (all.empty()) return std::nullopt;
  const auto pointer = pointerLocation();
  for (const auto& screen : all) {
    if (contains(screen.frame, pointer)) return screen;
  }
  return all.front();
}

std::optional<BarScreen> BarScreens::screenHolding(const BottomLeftOriginRect& frame) const {
  std::optional<BarScreen> best;
  double bestArea = 0;
  for (const auto& screen : screens()) {
    if (auto overlap = screen.frame.intersection(frame)) {
      const double area = overlap->width * overlap->height;
      if (area > bestArea) {
        bestArea = area;
        best = screen;
      }
    }
  }
  return best;
}

std::shared_ptr<RecordingBarController> RecordingBarController::make(Environment environment) {
  auto controller = std::make_shared<RecordingBarController>(std::move(environment));
  controller->bindModel();
  return controller;
}

RecordingBarController::RecordingBarController(Environment environment)
    : env_(std::move(environment)), model_(std::make_unique<RecordingBarModel>()) {}

RecordingBarController::~RecordingBarController() = default;

void RecordingBarController::performOnMainWithState(
    std::function<void(RecordingBarState&)> change) {
  std::weak_ptr<RecordingBarController> weak = weak_from_this();
  DispatchQueue::main().async([weak, change = std::move(change)] {
    auto self = weak.lock();
    if (!self) return;
    change(self->state_);
    self->syncModel();
  });
}

// --- Model ------------------------------------------------------------------

void RecordingBarController::bindModel() {
  std::weak_ptr<RecordingBarController> weak = weak_from_this();
  auto& m = *model_;
  m.onPauseResume = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->state_.isPaused) {
      run(self->env_.engine.resumeRecording, nullptr);
    } else {
      run(self->env_.engine.pauseRecording, nullptr);
    }
  };
  m.onAskRestart = [weak] {
    if (auto self = weak.lock()) self->showConfirmation(RecordingBarConfirmation::restart);
  };
  m.onAskDelete = [weak] {
    if (auto self = weak.lock()) self->showConfirmation(RecordingBarConfirmation::cancel);
  };
  m.onDismissConfirmation = [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->model_->confirmation.set(std::nullopt);
    self->dismissConfirmPanel();
  };
  m.onConfirm = [weak](RecordingBarConfirmation confirmation) {
    auto self = weak.lock();
    if (!self) return;
    self->model_->isBusy.set(true);
    auto done = [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->model_->isBusy.set(false);
      self->model_->confirmation.set(std::nullopt);
      self->dismissConfirmPanel();
    };
    run(confirmation == RecordingBarConfirmation::cancel ? self->env_.engine.cancelRecording
                                                         : self->env_.engine.restartRecording,
        done);
  };
  m.onStop = [weak] {
    if (auto self = weak.lock()) self->stopAndUpload();
  };
  m.onNotes = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->env_.neighbours.toggleNotes) self->env_.neighbours.toggleNotes();
    DispatchQueue::main().async([weak] {
      auto self = weak.lock();
      if (!self) return;
      self->model_->isNotesVisible.setIfChanged(
          callOr(self->env_.neighbours.isNotesVisible, false));
    });
  };
  m.onToggleCameraPreview = [weak] {
    auto self = weak.lock();
    if (!self) return;
    const bool visible = self->model_->isCameraPreviewVisible.value();
    if (self->env_.neighbours.toggleCameraPreview) self->env_.neighbours.toggleCameraPreview(!visible);
    self->model_->isCameraPreviewVisible.set(!visible);
  };
  m.onDismissLimitNotice = [weak] {
    if (auto self = weak.lock()) {
      self->performOnMainWithState([](RecordingBarState& state) { state.setNotice(std::nullopt); });
    }
  };
  m.onEndFocus = [weak] {
    auto self = weak.lock();
    if (!self || !self->panel_) return;
    auto& window = self->panel_->window();
    if (!callOr(self->env_.isKeyWindow, false, static_cast<const design::PanelWindow&>(window))) {
      return;
    }
    self->panel_->setAllowsKey(false);
    window.orderOut();
    if (!self->isHiddenByUser_) window.orderFront(false);
  };
  m.onIssueAction = [weak](const std::string& id, RecordingBarIssueButton button) {
    if (auto self = weak.lock()) self->handleIssueAction(id, button);
  };
}

void RecordingBarController::syncModel() {
  auto& m = *model_;
  auto& state = state_;
  m.isPaused.setIfChanged(state.isPaused);
  m.isSaving.setIfChanged(state.isCompleteLoading);
  m.isBusy.setIfChanged(state.isCancelLoading || state.isRestartLoading);
  if (state.isCompleteLoading && m.confirmation.value() && !m.isBusy.value()) {
    m.confirmation.set(std::nullopt);
    dismissConfirmPanel();
  }
  if (state.notice && !m.limitNotice.value()) announce("5 minutes left", false);
  m.limitNotice.setIfChanged(state.notice ? std::optional<std::string>(state.notice->title)
                                          : std::nullopt);
  if (auto requested = std::exchange(state.requestedConfirmation, std::nullopt)) {
    showConfirmation(*requested);
  }
  std::optional<std::string> device;
  if (callOr(env_.engine.isDeviceRecording, false)) {
    device = typographic(callOr(env_.engine.deviceName, std::optional<std::string>()).value_or(""));
  }
  m.deviceName.setIfChanged(device);
  const bool micEnabled = callOr(env_.engine.isMicrophoneEnabled, false);
  const bool micLost = callOr(env_.engine.microphoneLostDuringRecording, false);
  m.isMicrophoneOn.setIfChanged(micEnabled && !micLost);
  m.microphoneLost.setIfChanged(micEnabled && micLost);
  m.isCameraOn.setIfChanged(!device && callOr(env_.engine.isCameraEnabled, false));
  m.isCameraPreviewVisible.setIfChanged(!env_.defaults.boolForKey(previewHiddenKey));
}

// --- Panels -----------------------------------------------------------------

void RecordingBarController::preparePanel() {
  panel_ = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::recordingBar),
                            [this](const DSHUDPanel::WindowSettings& settings) {
                              return env_.barWindows(settings, *model_);
                            });
  std::weak_ptr<RecordingBarController> weak = weak_from_this();
  if (!engineEvents_ && env_.events) {
    engineEvents_ = env_.events->connect([weak](const RecordingEvent& event) {
      if (auto self = weak.lock()) self->handleEngineEvent(event);
    });
  }
  std::weak_ptr<DSHUDPanel> weakPanel = panel_;
  panel_->refitAnchor = HUDPanelSupport::Anchor::bottom;
  panel_->onContentSizeChange = [weak, weakPanel] {
    auto self = weak.lock();
    auto panel = weakPanel.lock();
    if (!self || !panel) return;
    self->isPositioning_ = true;
    HUDPanelSupport::fit(*panel, HUDPanelSupport::Anchor::bottom);
    self->isPositioning_ = false;
    if (self->model_->confirmation.value()) self->positionConfirmPanel();
  };
}

void RecordingBarController::fitBar() {
  isPositioning_ = true;
  HUDPanelSupport::fit(*panel_, HUDPanelSupport::Anchor::bottom);
  isPositioning_ = false;
}

void RecordingBarController::show() {
  const bool alreadyShowing =
      panel_ && panel_->window().isVisible() && panel_->window().alpha() >= 0.99;
  const bool firstShow = !alreadyShowing && !isHiddenByUser_;
  if (!panel_) preparePanel();
  syncModel();
  fitBar();
  auto& window = panel_->window();
  if (firstShow) {
    restoreOrigin();
    window.setAlpha(1);
    startTimers();
    // Without a stored choice the bar shows, as the setting's default says.
    const bool showOnStart =
        !env_.defaults.object(showOnStartKey) || env_.defaults.boolForKey(showOnStartKey);
    if (!showOnStart) {
      isHiddenByUser_ = true;
      window.orderOut();
      announce("Recording", false);
      return;
    }
  } else {
    window.setAlpha(1);
    startTimers();
  }
  isHiddenByUser_ = false;
  window.orderFront(false);
  if (firstShow) announce("Recording", false);
}

void RecordingBarController::focus() {
  if (!panel_) return;
  isHiddenByUser_ = false;
  panel_->setAllowsKey(true);
  panel_->window().orderFront(true);
  announce("Recording controls", false);
}

void RecordingBarController::toggleVisibility() {
  if (!panel_) return;
  if (isHiddenByUser_) {
    isHiddenByUser_ = false;
    panel_->window().orderFront(false);
  } else {
    isHiddenByUser_ = true;
    panel_->window().orderOut();
  }
}

void RecordingBarController::bringToFront() {
  if (panel_ && !isHiddenByUser_) panel_->window().orderFront(false);
}

void RecordingBarController::showConfirmation(RecordingBarConfirmation confirmation) {
  if (confirmation == RecordingBarConfirmation::restart &&
      callOr(env_.engine.isDeviceRecording, false)) {
    return;
  }
  model_->confirmation.set(confirmation);
  if (!confirmPanel_) {
    confirmPanel_ = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::recordingBarConfirm),
                                     [this](const DSHUDPanel::WindowSettings& settings) {
                                       return env_.confirmWindows(settings, *model_);
                                     });
  }
  HUDPanelSupport::fit(*confirmPanel_, HUDPanelSupport::Anchor::top);
  positionConfirmPanel();
  env_.panelSupport.present(confirmPanel_, true, 0);
}

void RecordingBarController::dismissConfirmPanel() {
  if (confirmPanel_) env_.panelSupport.dismiss(confirmPanel_);
}

void RecordingBarController::positionConfirmPanel() {
  if (!panel_ || !confirmPanel_) return;
  const auto bar = panel_->window().frame();
  auto frame = confirmPanel_->window().frame();
  frame.x = bar.midX() - frame.width / 2;
  frame.y = bar.maxY() + 8;
  if (auto screen = env_.screens.screenHolding(bar))
    frame = HUDPanelSupport::clamp(frame, screen->visibleFrame, 8);
  confirmPanel_->window().setFrame(integral(frame));
}

void RecordingBarController::stopAndUpload() { run(env_.engine.completeRecording, nullptr); }

void RecordingBarController::tearDown() {
  stopTimers();
  if (panel_) panel_->window().orderOut();
  panel_.reset();
  isHiddenByUser_ = false;
  auto& m = *model_;
  m.confirmation.setIfChanged(std::nullopt);
  m.issues.setIfChanged({});
  m.limitNotice.setIfChanged(std::nullopt);
  m.secondsUntilLimit.setIfChanged(std::nullopt);
  m.isSaving.setIfChanged(false);
  m.isBusy.setIfChanged(false);
  m.seconds.setIfChanged(0);
  m.deviceName.setIfChanged(std::nullopt);
  m.microphoneLost.setIfChanged(false);
  m.cameraLost.setIfChanged(false);
  if (confirmPanel_) confirmPanel_->window().orderOut();
  if (env_.neighbours.endDeviceDiscoveryForRecording) {
    env_.neighbours.endDeviceDiscoveryForRecording();
  }
}

void RecordingBarController::recordingSessionEnded(bool reachedUpload) {
  // A disk stop whose recording never reached the upload cards must not
  // leave its note for the next recording's card.
  if (std::exchange(diskStopPending_, false) && !reachedUpload &&
      env_.engine.clearStoppedForLowDisk) {
    env_.engine.clearStoppedForLowDisk();
  }
}

// --- Placement --------------------------------------------------------------

void RecordingBarController::restoreOrigin() {
  std::optional<BarScreen> screen;
  if (auto id = callOr(env_.engine.recordedDisplayId, std::optional<std::uint32_t>())) {
    screen = env_.screens.screenOfDisplay(*id);
  }
  if (!screen) screen = env_.screens.screenUnderPointer();
  if (!screen) return;
  auto frame = panel_->window().frame();
  frame.x = screen->visibleFrame.midX() - frame.width / 2;
  frame.y = screen->visibleFrame.minY() + 24;
  if (screen->displayId && screen->displayUUID) {
    if (auto origins = env_.defaults.dictionaryForKey(originsKey)) {
      auto entry = origins->find(*screen->displayUUID);
      if (entry != origins->end()) {
        if (const auto* text = entry->second.asString()) {
          if (auto origin = parseOrigin(*text)) {
            frame.x = origin->x;
            frame.y = origin->y;
          }
        }
      }
    }
  }
  frame = integral(HUDPanelSupport::clamp(frame, screen->visibleFrame, 8));
  isPositioning_ = true;
  panel_->window().setFrame(frame);
  isPositioning_ = false;
}

void RecordingBarController::windowDidMove() { saveOrigin(); }

void RecordingBarController::windowDidResignKey() {
  if (panel_) panel_->setAllowsKey(false);
}

void RecordingBarController::saveOrigin() {
  if (!panel_) return;
  if (model_->confirmation.value()) positionConfirmPanel();
  if (isPositioning_ || !env_.screens.isLeftButtonDown()) return;
  const auto frame = panel_->window().frame();
  auto screen = env_.screens.screenHolding(frame);
  if (!screen || !screen->displayId || !screen->displayUUID) return;
  DefaultsValue::Dictionary origins;
  if (auto stored = env_.defaults.object(originsKey)) {
    if (const auto* dictionary = stored->asDictionary()) {
      const bool allStrings = std::all_of(dictionary->begin(), dictionary->end(),
                                          [](const auto& e) { return e.second.asString(); });
      if (allStrings) origins = *dictionary;
    }
  }
  origins.insert_or_assign(*screen->displayUUID, DefaultsValue(originText(frame)));
  env_.defaults.set(originsKey, DefaultsValue(std::move(origins)));
}

// --- Monitors ---------------------------------------------------------------

void RecordingBarController::startTimers() {
  if (clockTimer_) return;
  std::weak_ptr<RecordingBarController> weak = weak_from_this();
  auto make = [&](Clock::Duration interval, void (RecordingBarController::*body)()) {
    auto timer = std::make_unique<DispatchTimer>(DispatchQueue::main(), interval,
                                                 Clock::Duration::zero(), [weak, body] {
                                                   if (auto self = weak.lock()) ((*self).*body)();
                                                 });
    timer->start();
    return timer;
  };
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  clockTimer_ = make(milliseconds(250), &RecordingBarController::tickClock);
  levelTimer_ = make(duration_cast<Clock::Duration>(std::chrono::duration<double>(1.0 / 15)),
                     &RecordingBarController::tickLevel);
  diskTimer_ = make(std::chrono::seconds(10), &RecordingBarController::checkDisk);
  checkDisk();
}

void RecordingBarController::stopTimers() {
  clockTimer_.reset();
  levelTimer_.reset();
  diskTimer_.reset();
}

void RecordingBarController::tickClock() {
  const double recorded = callOr(env_.engine.recordedSeconds, 0.0);
  const int seconds = static_cast<int>(std::trunc(std::max(0.0, recorded)));
  auto& m = *model_;
  m.seconds.setIfChanged(seconds);
  m.isNotesVisible.setIfChanged(callOr(env_.neighbours.isNotesVisible, false));
  if (seconds >= 3540) {
    m.secondsUntilLimit.setIfChanged(std::max(3600 - seconds, 0));
  } else {
    m.secondsUntilLimit.setIfChanged(std::nullopt);
  }
}

void RecordingBarController::tickLevel() {
  auto& m = *model_;
  if (m.isMicrophoneOn.value() && !m.isPaused.value()) {
    m.micLevel.setLevel(std::min(1.0F, callOr(env_.engine.microphonePeak, 0.0F) * 1.4F));
  } else {
    m.micLevel.setLevel(0);
  }
}

void RecordingBarController::checkDisk() {
  const auto free = callOr(env_.engine.freeDiskSpace, std::optional<std::int64_t>());
  if (!free) return;
  if (callOr(env_.engine.lifecycle, RecordingLifecycle::idle) != RecordingLifecycle::recording) {
    return;
  }
  if (*free <= 499'999'999) {
    stopTimers();
    Logger::warning("Disk almost full (" + std::to_string(*free) +
                    " bytes) — stopping and keeping the recording");
    if (env_.engine.setStoppedForLowDisk) env_.engine.setStoppedForLowDisk();
    diskStopPending_ = true;
    stopAndUpload();
    return;
  }
  if (*free >= 2'000'000'000) return;
  const auto rows = model_->issues.value();
  if (std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.id == "disk"; })) {
    return;
  }
  auto updated = rows;
  updated.push_back({"disk", design::BannerKind::warning, "Your disk is almost full",
                     "Stop soon to keep this recording.", "Stop and upload", std::nullopt,
                     std::nullopt});
  model_->issues.set(std::move(updated));
  unhide();
  announce("Your disk is almost full. Stop soon to keep this recording.", true);
}

void RecordingBarController::unhide() {
  if (isHiddenByUser_) {
    isHiddenByUser_ = false;
    if (panel_) panel_->window().orderFront(false);
  }
}

void RecordingBarController::addIssue(RecordingBarIssue issue) {
  if (!panel_) return;
  auto rows = model_->issues.value();
  if (std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.id == issue.id; })) {
    return;
  }
  std::string spoken = issue.title;
  if (issue.detail) spoken += " " + *issue.detail;
  rows.push_back(std::move(issue));
  model_->issues.set(std::move(rows));
  unhide();
  announce(spoken, true);
}

void RecordingBarController::handleEngineEvent(const RecordingEvent& event) {
  using Kind = RecordingEvent::Kind;
  using Track = RecordingEvent::Track;
  auto& m = *model_;
  switch (event.kind) {
    case Kind::trackLost:
      switch (event.track.value_or(Track::microphone)) {
        case Track::microphone:
          m.isMicrophoneOn.setIfChanged(false);
          m.microphoneLost.setIfChanged(true);
          addIssue({"track.microphone", design::BannerKind::warning, "Microphone disconnected",
                    "Recording continues without your voice. To use another mic, stop and record "
                    "again.",
                    "OK", std::nullopt, std::nullopt});
          break;
        case Track::camera:
          m.cameraLost.setIfChanged(true);
          if (env_.neighbours.orderCameraBubbleOut) env_.neighbours.orderCameraBubbleOut();
          addIssue({"track.camera", design::BannerKind::warning, "Camera disconnected",
                    "Recording continues without it.", "OK", std::nullopt, std::nullopt});
          break;
        case Track::systemAudio:
          addIssue({"track.systemAudio", design::BannerKind::info,
                    "App sound isn\u2019t being recorded.", std::nullopt, "OK", std::nullopt,
                    std::nullopt});
          break;
      }
      break;
    case Kind::captureInterrupted:
      addIssue({RecordingBarModel::captureIssueId, design::BannerKind::error, event.reason,
                std::nullopt, "Resume", "Stop and upload", "Delete\u2026"});
      break;
    case Kind::captureResumeFailed: {
      auto rows = m.issues.value();
      bool changed = false;
      for (auto& row : rows) {
        if (row.id == RecordingBarModel::captureIssueId) {
          row.title = event.reason;
          row.primaryTitle = "Try again";
          changed = true;
        }
      }
      if (changed) m.issues.set(std::move(rows));
      announce(event.reason, true);
      break;
    }
    case Kind::captureResumed: {
      auto rows = m.issues.value();
      std::erase_if(rows, [](const auto& row) { return row.id == RecordingBarModel::captureIssueId; });
      m.issues.setIfChanged(std::move(rows));
      break;
    }
  }
}

void RecordingBarController::handleIssueAction(const std::string& id,
                                               RecordingBarIssueButton button) {
  if (id == RecordingBarModel::captureIssueId) {
    switch (button) {
      case RecordingBarIssueButton::primary:
        run(env_.engine.resumeRecording, nullptr);
        return;
      case RecordingBarIssueButton::secondary:
        stopAndUpload();
        return;
      case RecordingBarIssueButton::tertiary:
        showConfirmation(RecordingBarConfirmation::cancel);
        return;
    }
  }
  if (id == "disk" && button == RecordingBarIssueButton::primary) stopAndUpload();
  auto rows = model_->issues.value();
  std::erase_if(rows, [&](const auto& row) { return row.id == id; });
  model_->issues.setIfChanged(std::move(rows));
}

void RecordingBarController::announce(const std::string& text, bool highPriority) {
  announceForScreenReader(env_.announcer, text, highPriority);
}

}  // namespace quendix::hud
