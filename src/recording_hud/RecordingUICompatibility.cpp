#include "recording_hud/RecordingUICompatibility.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/DispatchQueue.h"

namespace quendix::hud {

namespace {
thread_local int mainWaitsDepth = 0;
}

MainWaitsOnThisQueue::MainWaitsOnThisQueue() { ++mainWaitsDepth; }
MainWaitsOnThisQueue::~MainWaitsOnThisQueue() { --mainWaitsDepth; }
bool MainWaitsOnThisQueue::isActive() { return mainWaitsDepth > 0; }

void performOnMainSync(const std::function<void()>& work) {
#ifndef NDEBUG
  if (MainWaitsOnThisQueue::isActive() && !DispatchQueue::main().isCurrent()) {
    std::fputs("performOnMainSync called from a queue the main thread waits on\n", stderr);
    std::abort();
  }
#endif
  performOn(DispatchQueue::main(), work);
}

HUDRecordingControls::HUDRecordingControls(std::shared_ptr<RecordingBarController> bar,
                                           Overlays overlays)
    : bar_(std::move(bar)), overlays_(std::move(overlays)) {}

bool HUDRecordingControls::ensureRecordingPermissions() {
  return overlays_.ensureRecordingPermissions ? overlays_.ensureRecordingPermissions() : true;
}

void HUDRecordingControls::clearTargetSelection() {
  if (overlays_.clearTargetSelection) overlays_.clearTargetSelection();
}

void HUDRecordingControls::hideAllRecordingOverlays() {
  if (overlays_.hideAllRecordingOverlays) overlays_.hideAllRecordingOverlays();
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

void HUDRecordingControls::tearDownRecordingBar() { bar_->tearDown(); }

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
  bar_->performOnMainWithState(RecordingBarState::shared(), [target, value](RecordingBarState& s) {
    s.setFlag(value, target);
  });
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
    const bool reachedUpload = phase == RecordingSession::Phase::uploading ||
                               phase == RecordingSession::Phase::kept;
    if (auto controller = bar.lock()) controller->recordingSessionEnded(reachedUpload);
  });
}

}  // namespace quendix::hud
