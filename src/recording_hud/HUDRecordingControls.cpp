#include "recording_hud/HUDRecordingControls.h"

#include "foundation/DispatchQueue.h"
#include "logging/PortCheck.h"
#include "recording_hud/MainThreadSync.h"

namespace quendix::hud {

HUDRecordingControls::HUDRecordingControls(std::shared_ptr<RecordingBarController> bar,
                                           Overlays overlays)
    : bar_(std::move(bar)), overlays_(std::move(overlays)) {}

std::vector<std::string> HUDRecordingControls::Overlays::missing() const {
  return PortCheck()
      .require(permissions.refresh, "permissions.refresh")
      .require(permissions.screenCaptureGranted, "permissions.screenCaptureGranted")
      .require(permissions.accessibilityTrusted, "permissions.accessibilityTrusted")
      .require(permissions.canCreateEventTap, "permissions.canCreateEventTap")
      .require(permissions.hideLauncher, "permissions.hideLauncher")
      .require(permissions.takePendingSetupAnchor, "permissions.takePendingSetupAnchor")
      .require(permissions.showSetup, "permissions.showSetup")
      .require(hideLauncher, "hideLauncher")
      .require(clearWindowHighlight, "clearWindowHighlight")
      .require(cancelAreaSelection, "cancelAreaSelection")
      .require(warmUpCameraBubble, "warmUpCameraBubble")
      .require(hideCameraBubble, "hideCameraBubble")
      .require(removeScrims, "removeScrims")
      .require(windowNumber, "windowNumber")
      .missing();
}

bool ensureRecordingPermissions(const RecordingPermissionGate& gate) {
  if (gate.refresh) gate.refresh();
  auto granted = [](const std::function<bool()>& check) { return !check || check(); };
  if (granted(gate.screenCaptureGranted) && granted(gate.accessibilityTrusted) &&
      granted(gate.canCreateEventTap)) {
    return true;
  }
  performOnMainSync([&] {
    if (gate.hideLauncher) gate.hideLauncher(false);
    std::optional<std::string> anchor;
    if (gate.takePendingSetupAnchor) anchor = gate.takePendingSetupAnchor();
    if (gate.showSetup) gate.showSetup(anchor);
  });
  return false;
}

bool HUDRecordingControls::ensureRecordingPermissions() {
  return hud::ensureRecordingPermissions(overlays_.permissions);
}

void HUDRecordingControls::clearTargetSelection() {
  if (overlays_.clearWindowHighlight) overlays_.clearWindowHighlight();
  if (overlays_.cancelAreaSelection) overlays_.cancelAreaSelection();
}

void HUDRecordingControls::hideAllRecordingOverlays() {
  if (overlays_.hideLauncher) overlays_.hideLauncher(true);
  clearTargetSelection();
}

std::optional<std::uint32_t> HUDRecordingControls::warmUpCameraBubble() {
  return overlays_.warmUpCameraBubble ? overlays_.warmUpCameraBubble() : std::nullopt;
}

std::optional<std::uint32_t> HUDRecordingControls::warmUpRecordingBar() {
  if (!bar_->panel()) bar_->preparePanel();
  if (!overlays_.windowNumber) return std::nullopt;
  return overlays_.windowNumber(*bar_->panel());
}

void HUDRecordingControls::hideCameraBubble() {
  if (overlays_.hideCameraBubble) overlays_.hideCameraBubble();
}

void HUDRecordingControls::removeScrims() {
  if (overlays_.removeScrims) overlays_.removeScrims();
}

void HUDRecordingControls::tearDownRecordingBar() {
  bar_->tearDown();
}

void HUDRecordingControls::setFlag(Flag flag, bool value) {
  RecordingBarState::Flag target = RecordingBarState::Flag::paused;
  switch (flag) {
    case Flag::completeLoading:
      target = RecordingBarState::Flag::completeLoading;
      break;
    case Flag::cancelLoading:
      target = RecordingBarState::Flag::cancelLoading;
      break;
    case Flag::restartLoading:
      target = RecordingBarState::Flag::restartLoading;
      break;
    case Flag::paused:
      target = RecordingBarState::Flag::paused;
      break;
  }
  bar_->performOnMainWithState([target, value](RecordingBarState& s) { s.setFlag(value, target); });
}

ScreenRecordingCompanions::RecordingBar barSnapshot(const RecordingBarController& bar) {
  ScreenRecordingCompanions::RecordingBar snapshot;
  snapshot.hiddenByUser = bar.isHiddenByUser();
  if (const auto& panel = bar.panel()) {
    snapshot.exists = true;
    snapshot.visible = panel->window().isVisible();
    snapshot.alpha = panel->window().alpha();
  }
  return snapshot;
}

bool isBarOperationInProgress(const RecordingBarState& state) {
  return state.isCompleteLoading || state.isCancelLoading || state.isRestartLoading;
}

void setBarNotice(RecordingBarController& bar, std::optional<std::string> title,
                  std::string detail) {
  std::optional<RecordingBarNotice> notice;
  if (title) notice = RecordingBarNotice{std::move(*title), std::move(detail)};
  bar.performOnMainWithState([notice](RecordingBarState& state) { state.setNotice(notice); });
}

void bindShortcutBarActions(ShortcutManager::Actions& actions,
                            std::weak_ptr<RecordingBarController> bar) {
  actions.isCompleteLoading = [bar] {
    auto b = bar.lock();
    return b && b->state().isCompleteLoading;
  };
  actions.isCancelLoading = [bar] {
    auto b = bar.lock();
    return b && b->state().isCancelLoading;
  };
  actions.isPaused = [bar] {
    auto b = bar.lock();
    return b && b->state().isPaused;
  };
  actions.recordingBarHasPanel = [bar] {
    auto b = bar.lock();
    return b && b->panel() != nullptr;
  };
  actions.isRecordingBarHiddenByUser = [bar] {
    auto b = bar.lock();
    return b && b->isHiddenByUser();
  };
  actions.setRecordingBarHiddenByUser = [bar](bool hidden) {
    if (auto b = bar.lock()) b->setHiddenByUser(hidden);
  };
  actions.orderRecordingBarFront = [bar] {
    auto b = bar.lock();
    if (b && b->panel()) b->panel()->window().orderFront(false);
  };
  actions.orderRecordingBarOut = [bar] {
    auto b = bar.lock();
    if (b && b->panel()) b->panel()->window().orderOut();
  };
  actions.showRecordingBar = [bar] {
    if (auto b = bar.lock()) b->show();
  };
  actions.showConfirmation = [bar](RecordingBarConfirmation confirmation) {
    if (auto b = bar.lock()) b->showConfirmation(confirmation);
  };
  actions.focusRecordingBar = [bar] {
    if (auto b = bar.lock()) b->focus();
  };
}

Subscription observeSessionEnds(RecordingSessionCenter& sessions,
                                std::weak_ptr<RecordingBarController> bar) {
  auto watched = std::make_shared<std::shared_ptr<RecordingSession>>();
  RecordingSessionCenter* center = &sessions;
  return sessions.live.subscribe([center, watched, bar](const RecordingSessionCenter::Snapshot& s) {
    if (s.phase) {
      if (auto current = center->current()) *watched = current;
      return;
    }
    auto ended = std::exchange(*watched, nullptr);
    if (!ended) return;
    const auto phase = ended->phase();
    const bool reachedUpload =
        phase == RecordingSession::Phase::uploading || phase == RecordingSession::Phase::kept;
    if (auto controller = bar.lock()) controller->recordingSessionEnded(reachedUpload);
  });
}

Subscription observeUnrecordedEnds(RecordingSessionCenter& sessions,
                                   std::function<void()> tearDown) {
  struct Watch {
    bool watching = false;
    bool wentLive = false;
  };
  auto watch = std::make_shared<Watch>();
  return sessions.live.subscribe(
      [watch, tearDown = std::move(tearDown)](const RecordingSessionCenter::Snapshot& s) {
        if (s.phase) {
          if (!watch->watching) *watch = {true, false};
          watch->wentLive = watch->wentLive || *s.phase == RecordingSession::Phase::recording ||
                            *s.phase == RecordingSession::Phase::paused;
          return;
        }
        const Watch ended = std::exchange(*watch, Watch{});
        if (ended.watching && !ended.wentLive && tearDown) tearDown();
      });
}

}  // namespace quendix::hud
