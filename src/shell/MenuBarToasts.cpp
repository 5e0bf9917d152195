#include "shell/MenuBarToasts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "design/panels/FloatingPlacement.h"
#include "foundation/DispatchQueue.h"

namespace quendix {

namespace {

constexpr double kEdgeInset = 4;

}  // namespace

std::optional<Point> menuBarToastOrigin(const design::Screens& screens,
                                        const std::optional<BottomLeftOriginRect>& anchor,
                                        Size panelSize,
                                        const std::vector<BottomLeftOriginRect>& keepClear,
                                        std::optional<double> coveredHeight) {
  std::optional<design::ScreenInfo> screen;
  if (anchor) {
    for (const auto& candidate : screens.screens()) {
      if (candidate.frame.intersection(*anchor)) {
        screen = candidate;
        break;
      }
    }
  }
  if (!screen) screen = screens.mainScreen();
  if (!screen) return std::nullopt;

  const BottomLeftOriginRect& visible = screen->visibleFrame;
  double x = visible.maxX() - panelSize.width - kEdgeInset;
  if (anchor) {
    x = std::max(visible.minX(), anchor->midX() - panelSize.width / 2);
    x = std::min(x, visible.maxX() - panelSize.width);
  }
  double top = visible.maxY();
  if (anchor && anchor->intersection(visible)) top = std::min(top, anchor->minY() - kEdgeInset);
  // The part the toasts cover decides; the panel's clear rest may overlap.
  const double covered = std::min(panelSize.height, coveredHeight.value_or(panelSize.height));
  const BottomLeftOriginRect cards{x, top - covered, panelSize.width, covered};
  const auto placed =
      design::clearPlace(cards, keepClear, visible, design::besideThenDown(false), kEdgeInset);
  // No clear place: where it hangs, as before anything else showed.
  const BottomLeftOriginRect chosen = placed ? *placed : cards;
  return Point{std::round(chosen.x), std::round(chosen.maxY() - panelSize.height)};
}

MenuBarToastHost::MenuBarToastHost(const design::Screens& screens, design::Announcer& announcer,
                                   PanelFactory makePanel)
    : screens_(screens),
      makePanel_(std::move(makePanel)),
      center_(announcer, kMaxVisible),
      self_(std::make_shared<MenuBarToastHost*>(this)) {
  subscription_ = center_.subscribe([this] { listChanged(); });
}

MenuBarToastHost::~MenuBarToastHost() {
  *self_ = nullptr;
}

void MenuBarToastHost::present(std::string title, std::optional<std::string> message,
                               design::ToastKind style, std::optional<std::string> actionTitle,
                               std::function<void()> action) {
  if (!panel_) panel_ = makePanel_(center_);
  center_.show(style, std::move(title), std::move(message), std::move(actionTitle), std::nullopt,
               std::move(action));
  placeUnderStatusItem();
  panel_->orderFront(false);
}

void MenuBarToastHost::placeUnderStatusItem() {
  if (!panel_) return;
  const std::optional<BottomLeftOriginRect> anchor =
      anchor_ ? anchor_->anchorFrame() : std::nullopt;
  const Size size = kPanelSize;
  const auto toasts = panel_->fittingSize();
  const auto origin = menuBarToastOrigin(
      screens_, anchor, size, keepClear_ ? keepClear_() : std::vector<BottomLeftOriginRect>{},
      toasts ? std::optional<double>(toasts->height) : std::nullopt);
  if (!origin) return;
  panel_->setFrame({origin->x, origin->y, size.width, size.height});
}

void MenuBarToastHost::listChanged() {
  const bool empty = center_.toasts().empty();
  if (!empty || wasEmpty_) {
    wasEmpty_ = empty;
    return;
  }
  wasEmpty_ = true;
  const std::uint64_t generation = ++emptyGeneration_;
  std::weak_ptr<MenuBarToastHost*> weak = self_;
  DispatchQueue::main().asyncAfter(kEmptyGrace, [weak, generation] {
    const auto self = weak.lock();
    if (!self || !*self) return;
    MenuBarToastHost& host = **self;
    if (host.emptyGeneration_ != generation || !host.center_.toasts().empty()) return;
    if (host.panel_) host.panel_->orderOut();
  });
}

ShellToasts::ShellToasts(MenuBarToastHost& host, std::function<WindowKey()> keyWindow)
    : host_(host), keyWindow_(std::move(keyWindow)) {}

void ShellToasts::registerWindow(WindowKey window, std::function<bool()> isVisible,
                                 design::ToastCenter& center) {
  windows_[window] = Entry{std::move(isVisible), &center};
}

void ShellToasts::unregisterWindow(WindowKey window) {
  windows_.erase(window);
}

void ShellToasts::show(std::string title, std::optional<std::string> message,
                       design::ToastKind style, std::optional<std::string> actionTitle,
                       std::function<void()> action) {
  const WindowKey key = keyWindow_ ? keyWindow_() : nullptr;
  if (key) {
    const auto found = windows_.find(key);
    if (found != windows_.end() && found->second.isVisible && found->second.isVisible()) {
      found->second.center->show(style, std::move(title), std::move(message),
                                 std::move(actionTitle), std::nullopt, std::move(action));
      return;
    }
  }
  host_.present(std::move(title), std::move(message), style, std::move(actionTitle),
                std::move(action));
}

void ShellToasts::showUpdateToast(UpdateToast toast) {
  const design::ToastKind kind = toast.style == UpdateToast::Style::success
                                     ? design::ToastKind::success
                                     : design::ToastKind::neutral;
  show(std::move(toast.title), std::nullopt, kind, std::move(toast.actionTitle),
       std::move(toast.action));
}

}  // namespace quendix
