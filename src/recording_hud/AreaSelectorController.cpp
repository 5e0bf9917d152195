#include "recording_hud/AreaSelectorController.h"

#include <algorithm>
#include <cmath>

#include "design/panels/HUDPanelSupport.h"
#include "foundation/UserDefaults.h"
#include "recording_hud/RecordingUIComponents.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix::hud {

namespace {

bool containsInclusive(const BottomLeftOriginRect& r, Point p) {
  return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

bool holds(const BottomLeftOriginRect& outer, const BottomLeftOriginRect& inner) {
  return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
         inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

// The origin kept inside `frame` for a rectangle of the given size.
double keepIn(double v, double low, double high) { return std::min(std::max(v, low), high); }

double evenRound(double v) {
  const double r = std::round(v);
  return std::fmod(r, 2) != 0 ? r - 1 : r;
}

}  // namespace

std::shared_ptr<AreaSelectorController> AreaSelectorController::make(Environment environment) {
  auto controller = std::make_shared<AreaSelectorController>(std::move(environment));
  controller->wire();
  return controller;
}

AreaSelectorController::AreaSelectorController(Environment environment)
    : env_(std::move(environment)) {}

void AreaSelectorController::wire() {
  std::weak_ptr<AreaSelectorController> weak = weak_from_this();
  toolbar_.onCancel = [weak] {
    if (auto self = weak.lock()) self->cancelToLauncher();
  };
  toolbar_.onStart = [weak] {
    if (auto self = weak.lock()) self->start();
  };
  toolbar_.onPreset = [weak](AreaPreset preset) {
    if (auto self = weak.lock()) self->applyPreset(preset);
  };
}

std::optional<BarScreen> AreaSelectorController::screenUnderMouse() const {
  const auto all = env_.screens.screens();
  const Point pointer = env_.screens.pointerLocation();
  for (const auto& s : all) {
    if (containsInclusive(s.frame, pointer)) return s;
  }
  if (all.empty()) return std::nullopt;
  return all.front();
}

void AreaSelectorController::begin() {
  cancel();
  isActive_ = true;
  const auto mouseScreen = screenUnderMouse();
  std::weak_ptr<AreaSelectorController> weak = weak_from_this();
  for (const auto& screen : env_.screens.screens()) {
    AreaOverlay::Events events;
    events.mouseDown = [weak, screen](Point p) {
      if (auto self = weak.lock()) self->mouseDown(p, screen);
    };
    events.mouseDragged = [weak](Point p) {
      if (auto self = weak.lock()) self->mouseDragged(p);
    };
    events.mouseUp = [weak] {
      if (auto self = weak.lock()) self->mouseUp();
    };
    events.keyDown = [weak](AreaKey key, bool shift) {
      auto self = weak.lock();
      return self && self->keyDown(key, shift);
    };
    auto view = env_.overlays ? env_.overlays(screen, std::move(events)) : nullptr;
    if (!view) continue;
    view->show(mouseScreen && *mouseScreen == screen);
    overlays_.push_back({screen, std::move(view)});
  }

  if (auto remembered = env_.rememberedArea ? env_.rememberedArea() : std::nullopt) {
    for (const auto& screen : env_.screens.screens()) {
      if (screen.displayUUID == remembered->second && holds(screen.frame, remembered->first)) {
        setSelection(remembered->first, screen);
        return;
      }
    }
  }
  updateCanvases();
}

void AreaSelectorController::cancel() {
  isActive_ = false;
  for (auto& overlay : overlays_) overlay.view->close();
  overlays_.clear();
  hidePanels();
  selection_.reset();
  selectionScreen_.reset();
  drag_.reset();
}

void AreaSelectorController::cancelToLauncher() {
  if (!isActive_) return;
  cancel();
  if (env_.showLauncher) env_.showLauncher();
}

void AreaSelectorController::hidePanels() {
  if (toolbarPanel_) toolbarPanel_->window().orderOut();
  if (hintPanel_) hintPanel_->window().orderOut();
}

void AreaSelectorController::mouseDown(Point p, const BarScreen& screen) {
  if (selection_ && selectionScreen_ && *selectionScreen_ == screen) {
    const auto handles = handlePoints(*selection_);
    for (int i = 0; i < areaHandleCount; ++i) {
      if (std::hypot(handles[i].x - p.x, handles[i].y - p.y) <= handleReach) {
        drag_ = Resizing{*areaHandle(i), *selection_};
        return;
      }
    }
    const auto& s = *selection_;
    if (p.x >= s.minX() && p.x < s.maxX() && p.y >= s.minY() && p.y < s.maxY()) {
      drag_ = Moving{p.x - s.x, p.y - s.y};
      return;
    }
  }
  drag_ = Drawing{p};
  setSelection({p.x, p.y, 0, 0}, screen);
}

void AreaSelectorController::mouseDragged(Point p) {
  if (!drag_ || !selectionScreen_) return;
  const BottomLeftOriginRect f = selectionScreen_->frame;
  const Point q{keepIn(p.x, f.minX(), f.maxX()), keepIn(p.y, f.minY(), f.maxY())};
  BottomLeftOriginRect next;
  if (const auto* drawing = std::get_if<Drawing>(&*drag_)) {
    const Point o = drawing->origin;
    next = {std::min(q.x, o.x), std::min(q.y, o.y), std::abs(q.x - o.x), std::abs(q.y - o.y)};
  } else if (const auto* moving = std::get_if<Moving>(&*drag_)) {
    if (!selection_) return;
    next = *selection_;
    next.x = keepIn(q.x - moving->dx, f.minX(), f.maxX() - next.width);
    next.y = keepIn(q.y - moving->dy, f.minY(), f.maxY() - next.height);
  } else {
    const auto& resizing = std::get<Resizing>(*drag_);
    next = resizedRect(resizing.handle, resizing.anchor, q);
  }
  setSelection(next, *selectionScreen_);
}

void AreaSelectorController::mouseUp() {
  drag_.reset();
  if (!selection_ || !selectionScreen_) return;
  const BottomLeftOriginRect f = selectionScreen_->frame;
  const double w = std::max(selection_->width, minimumSize.width);
  const double h = std::max(selection_->height, minimumSize.height);
  const double x = std::min(selection_->minX(), f.maxX() - w);
  const double y = std::max(f.minY(), std::min(selection_->minY(), f.maxY() - h));
  setSelection(BottomLeftOriginRect{x, y, w, h}.integral(), *selectionScreen_);
}

bool AreaSelectorController::keyDown(AreaKey key, bool shift) {
  const double step = shift ? 10 : 1;
  switch (key) {
    case AreaKey::returnKey:
    case AreaKey::enter:
      start();
      return true;
    case AreaKey::escape:
      cancelToLauncher();
      return true;
    case AreaKey::left:
      nudge(-step, 0);
      return true;
    case AreaKey::right:
      nudge(step, 0);
      return true;
    case AreaKey::down:
      nudge(0, -step);
      return true;
    case AreaKey::up:
      nudge(0, step);
      return true;
    case AreaKey::selectAll: {
      const auto screen = selectionScreen_ ? selectionScreen_ : screenUnderMouse();
      if (screen) setSelection(screen->frame, *screen);
      return true;
    }
  }
  return false;
}

void AreaSelectorController::nudge(double dx, double dy) {
  if (!selection_ || !selectionScreen_) return;
  const BottomLeftOriginRect f = selectionScreen_->frame;
  BottomLeftOriginRect next = *selection_;
  next.x = keepIn(next.x + dx, f.minX(), f.maxX() - next.width);
  next.y = keepIn(next.y + dy, f.minY(), f.maxY() - next.height);
  setSelection(next, *selectionScreen_);
}

void AreaSelectorController::applyPreset(AreaPreset preset) {
  const auto screen = selectionScreen_ ? selectionScreen_ : screenUnderMouse();
  if (!screen) return;
  const BottomLeftOriginRect f = screen->frame;
  const Size wanted = presetSize(preset);
  const Size size{std::min(f.width, wanted.width), std::min(f.height, wanted.height)};
  const Point centre = selection_ ? Point{selection_->midX(), selection_->midY()}
                                  : Point{f.midX(), f.midY()};
  BottomLeftOriginRect next{centre.x - size.width / 2, centre.y - size.height / 2, size.width,
                            size.height};
  next.x = keepIn(next.x, f.minX(), f.maxX() - next.width);
  next.y = keepIn(next.y, f.minY(), f.maxY() - next.height);
  setSelection(next.integral(), *screen);
  announceForScreenReader(env_.announcer,
                          "Selected area " + std::to_string(static_cast<long long>(size.width)) +
                              " by " + std::to_string(static_cast<long long>(size.height)),
                          false);
}

void AreaSelectorController::setSelection(const BottomLeftOriginRect& rect,
                                          const BarScreen& screen) {
  selection_ = rect;
  selectionScreen_ = screen;
  toolbar_.size.set(rect.size());
  toolbar_.screenSize.set(screen.frame.size());
  updateCanvases();
  layoutToolbar();
}

void AreaSelectorController::updateCanvases() {
  for (auto& overlay : overlays_) {
    SelectionCanvasState state;
    state.outlineWidth = 1.5;
    state.showsHandles = true;
    if (selection_ && selectionScreen_ && overlay.screen == *selectionScreen_ &&
        selection_->width >= 1 && selection_->height >= 1) {
      const auto& f = overlay.screen.frame;
      state.cutout = BottomLeftOriginRect{selection_->x - f.x, selection_->y - f.y,
                                          selection_->width, selection_->height};
      state.sizeLabel = sizeText(selection_->width, selection_->height);
    }
    overlay.view->setState(state);
  }
}

void AreaSelectorController::layoutToolbar() {
  if (!selection_ || !selectionScreen_ || selection_->width < minimumSize.width / 2) {
    hidePanels();
    return;
  }
  using design::DSHUDPanel;
  using design::HUDPanelSupport;
  if (!toolbarPanel_ && env_.toolbarWindows) {
    toolbarPanel_ = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::areaToolbar),
                                     [this](const DSHUDPanel::WindowSettings& settings) {
                                       return env_.toolbarWindows(settings, toolbar_);
                                     });
    toolbarPanel_->setAllowsKey(true);
  }
  const BottomLeftOriginRect v = selectionScreen_->visibleFrame;
  const BottomLeftOriginRect& s = *selection_;
  if (toolbarPanel_) {
    HUDPanelSupport::fit(*toolbarPanel_, HUDPanelSupport::Anchor::top);
    const Size t = toolbarPanel_->window().frame().size();
    double x = s.minX() - 1.5;
    double y = s.minY() - 14 - t.height;
    if (y < v.minY() + 8) {
      y = s.maxY() + 38;
      if (y + t.height > v.maxY() - 8) y = s.minY() + 14;
    }
    x = std::max(x, v.minX() + 8);
    x = std::min(x, v.maxX() - t.width - 8);
    HUDPanelSupport::applyFrame(*toolbarPanel_,
                                {std::round(x), std::round(y), t.width, t.height});
    toolbarPanel_->window().orderFront(false);
  }
  if (!hintPanel_ && env_.hintWindows) {
    hintPanel_ =
        DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::areaHint), env_.hintWindows);
  }
  if (hintPanel_) {
    HUDPanelSupport::fit(*hintPanel_, HUDPanelSupport::Anchor::top);
    const Size h = hintPanel_->window().frame().size();
    HUDPanelSupport::applyFrame(
        *hintPanel_, {v.maxX() - h.width - 16, v.maxY() - 10 - h.height, h.width, h.height});
    hintPanel_->window().orderFront(false);
  }
}

void AreaSelectorController::start() {
  if (!selection_ || !selectionScreen_ || !selectionScreen_->displayId) return;
  if (selection_->width < minimumSize.width || selection_->height < minimumSize.height) return;
  const BottomLeftOriginRect rect{std::round(selection_->x), std::round(selection_->y),
                                  evenRound(selection_->width), evenRound(selection_->height)};
  const std::uint32_t displayId = *selectionScreen_->displayId;
  if (selectionScreen_->displayUUID && env_.rememberArea) {
    env_.rememberArea(rect, *selectionScreen_->displayUUID);
  }
  env_.defaults.set(captureModeKey, std::string("area"));
  cancel();
  if (env_.dismissFinishedUploadCards) env_.dismissFinishedUploadCards();
  if (env_.hideLauncherKeepingCamera) env_.hideLauncherKeepingCamera();
  if (env_.startArea) env_.startArea(rect, displayId);
}

}  // namespace quendix::hud
