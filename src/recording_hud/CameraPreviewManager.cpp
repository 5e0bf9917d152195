#include "recording_hud/CameraPreviewManager.h"

#include <chrono>
#include <utility>

#include "design/panels/HUDPanelSupport.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::hud {

namespace {

template <typename T>
T callOr(const std::function<T()>& function, T fallback) {
  return function ? function() : fallback;
}

void call(const std::function<void()>& function) {
  if (function) function();
}

}  // namespace

std::shared_ptr<CameraPreviewManager> CameraPreviewManager::make(Environment environment) {
  auto manager = std::make_shared<CameraPreviewManager>(std::move(environment));
  manager->bind();
  return manager;
}

CameraPreviewManager::CameraPreviewManager(Environment environment)
    : env_(std::move(environment)) {
  model_.size.set(storedSize());
}

CameraPreviewManager::~CameraPreviewManager() = default;

void CameraPreviewManager::bind() {
  std::weak_ptr<CameraPreviewManager> weak = weak_from_this();
  model_.onSize = [weak](CameraBubbleSize size) {
    if (auto self = weak.lock()) self->setSize(size);
  };
  model_.onHide = [weak] {
    if (auto self = weak.lock()) self->togglePreview(false);
  };
  preferenceObserver_ = env_.notifications.observe(preferenceChangedNotification, [weak](auto&) {
    DispatchQueue::main().async([weak] {
      auto self = weak.lock();
      if (!self) return;
      if (self->cameraEnabled()) {
        if (self->isLauncherOpen_) self->refreshLauncherPreview();
      } else {
        self->releaseLauncherPreview();
      }
    });
  });
}

bool CameraPreviewManager::cameraEnabled() const { return callOr(env_.isCameraEnabled, false); }

CameraBubbleSize CameraPreviewManager::storedSize() const {
  const auto raw = env_.defaults.stringForKey(sizeKey);
  return raw ? cameraBubbleSize(*raw).value_or(CameraBubbleSize::medium) : CameraBubbleSize::medium;
}

void CameraPreviewManager::refreshLauncherPreview() {
  if (!cameraEnabled() || !callOr(env_.isCameraPermissionGranted, false)) return;
  if (launcherSession_.isActive) {
    call(env_.camera.reconfigureForCurrentPreference);
  } else {
    call(env_.camera.acquirePreview);
    launcherSession_.isActive = true;
  }
}

void CameraPreviewManager::releaseLauncherPreview() {
  if (!launcherSession_.isActive) return;
  launcherSession_.isActive = false;
  call(env_.camera.releasePreview);
}

void CameraPreviewManager::launcherDidOpen() {
  isLauncherOpen_ = true;
  refreshLauncherPreview();
}

void CameraPreviewManager::launcherDidClose(bool keepingPreview) {
  isLauncherOpen_ = false;
  if (!keepingPreview) releaseLauncherPreview();
}

design::PanelWindow& CameraPreviewManager::panelOrMake() { return panel_ ? *panel_ : makePanel(); }

void CameraPreviewManager::prewarmPanel() {
  if (!cameraEnabled()) return;
  auto& panel = panelOrMake();
  panel.setAlpha(0);
  panel.orderFront(false);
}

void CameraPreviewManager::show() {
  if (!cameraEnabled()) return;
  model_.session.set(callOr(env_.camera.captureSession, std::shared_ptr<CameraStream>()));
  if (env_.defaults.boolForKey(hiddenKey)) {
    if (panel_) panel_->orderOut();
    return;
  }
  auto& panel = panelOrMake();
  panel.setAlpha(1);
  panel.orderFront(false);
}

void CameraPreviewManager::hide() {
  releaseLauncherPreview();
  call(env_.camera.stopAllPreviews);
  saveOrigin();
  if (panel_) {
    panel_->orderOut();
    panel_.reset();
  }
  ++settleGeneration_;
  model_.session.set(nullptr);
}

void CameraPreviewManager::togglePreview(bool visible) {
  env_.defaults.set(hiddenKey, !visible);
  if (!cameraEnabled()) return;
  if (!visible) {
    if (panel_) panel_->orderOut();
    env_.announcer.announce(hiddenAnnouncement, design::Announcer::Priority::medium);
    return;
  }
  if (callOr(env_.lifecycle, RecordingLifecycle::idle) != RecordingLifecycle::recording && !panel_) {
    return;
  }
  model_.session.set(callOr(env_.camera.captureSession, std::shared_ptr<CameraStream>()));
  auto& panel = panelOrMake();
  panel.setAlpha(1);
  panel.orderFront(false);
}

void CameraPreviewManager::setSize(CameraBubbleSize size) {
  if (!panel_) return;
  env_.defaults.set(sizeKey, rawValue(size));
  const auto old = panel_->frame();
  const double side = bubbleSide(size);
  BottomLeftOriginRect frame{old.midX() - side / 2, old.midY() - side / 2, side, side};
  auto screen = env_.screens.screenHolding(old);
  if (!screen) {
    const auto all = env_.screens.screens();
    if (!all.empty()) screen = all.front();
  }
  if (screen) frame = design::HUDPanelSupport::clamp(frame, screen->visibleFrame, margin);
  model_.size.set(size);
  setFrame(frame.integral());
  saveOrigin();
}

design::PanelWindow& CameraPreviewManager::makePanel() {
  // Read at every build, so that a size chosen in the settings while no
  // bubble is on screen is the size of the next one; a bubble on screen
  // keeps its own.
  model_.size.set(storedSize());
  const double side = bubbleSide(model_.size.value());
  design::DSHUDPanel::WindowSettings settings;
  settings.initialFrame = {0, 0, side, side};
  settings.level = windowLevel;
  settings.allowsKey = false;
  settings.excludedFromCapture = true;
  settings.cornerRadius = side / 2;
  settings.movable = true;
  panel_ = env_.windows(settings);
  panel_->setFrame(restoreOrigin(side));
  return *panel_;
}

void CameraPreviewManager::saveOrigin() {
  if (!panel_) return;
  const auto frame = panel_->frame();
  env_.defaults.set(originXKey, frame.x);
  env_.defaults.set(originYKey, frame.y);
}

BottomLeftOriginRect CameraPreviewManager::restoreOrigin(double side) const {
  const auto all = env_.screens.screens();
  const auto x = env_.defaults.object(originXKey);
  const auto y = env_.defaults.object(originYKey);
  if (x && y && x->asDouble() && y->asDouble()) {
    const BottomLeftOriginRect square{*x->asDouble(), *y->asDouble(), side, side};
    for (const auto& screen : all) {
      if (screen.visibleFrame.intersection(square)) return square;
    }
  }
  std::optional<BarScreen> screen;
  if (auto id = callOr(env_.recordedDisplayId, std::optional<std::uint32_t>())) {
    screen = env_.screens.screenOfDisplay(*id);
  }
  if (!screen) screen = env_.screens.screenUnderPointer();
  const BottomLeftOriginRect visible = screen ? screen->visibleFrame : BottomLeftOriginRect{};
  return {visible.maxX() - side - margin, visible.minY() + margin, side, side};
}

void CameraPreviewManager::setFrame(const BottomLeftOriginRect& frame) {
  if (env_.displayOptions && !env_.displayOptions->reduceMotion()) {
    panel_->animate({resizeSeconds, std::nullopt, frame});
  } else {
    panel_->setFrame(frame);
  }
  // The backend reports our own frame changes as moves as well; checking
  // here keeps the settle after a resize independent of it.
  scheduleSettle();
}

void CameraPreviewManager::panelDidMove() { scheduleSettle(); }

void CameraPreviewManager::scheduleSettle() {
  if (!panel_) return;
  const auto generation = ++settleGeneration_;
  std::weak_ptr<CameraPreviewManager> weak = weak_from_this();
  DispatchQueue::main().asyncAfter(
      std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(settleSeconds)),
      [weak, generation] {
        if (auto self = weak.lock()) self->finishDragIfReleased(generation);
      });
}

void CameraPreviewManager::finishDragIfReleased(std::uint64_t generation) {
  if (generation != settleGeneration_ || !panel_) return;
  if (env_.screens.isLeftButtonDown()) {
    scheduleSettle();
    return;
  }
  settleAfterDrag();
}

void CameraPreviewManager::settleAfterDrag() {
  if (!panel_) return;
  const auto f = panel_->frame();
  const auto screen = env_.screens.screenHolding(f);
  if (!screen) return;
  const auto& v = screen->visibleFrame;
  double x = f.minX();
  if (f.minX() - v.minX() < snapDistance) x = v.minX() + margin;
  if (v.maxX() - (x + f.width) < snapDistance) x = v.maxX() - f.width - margin;
  double y = f.minY();
  if (f.minY() - v.minY() < snapDistance) y = v.minY() + margin;
  if (v.maxY() - (y + f.height) < snapDistance) y = v.maxY() - f.height - margin;
  const auto settled = design::HUDPanelSupport::clamp({x, y, f.width, f.height}, v, margin);
  if (!(settled == f)) {
    if (env_.displayOptions && !env_.displayOptions->reduceMotion()) {
      panel_->animate({resizeSeconds, std::nullopt, settled});
    } else {
      panel_->setFrame(settled);
    }
  }
  saveOrigin();
}

}  // namespace quendix::hud
