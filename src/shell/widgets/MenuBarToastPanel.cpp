#include "shell/widgets/MenuBarToastPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "design/panels/CaptureExclusion.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/Toasts.h"

namespace quendix {

namespace {

QRect toQt(const BottomLeftOriginRect& frame) {
  const Rect r = flipped(frame, design::QtPanelWindow::firstScreenHeight());
  return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
               static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

std::uint32_t windowId(QWidget& widget) {
  return static_cast<std::uint32_t>(widget.winId());
}

}  // namespace

MenuBarToastPanel::MenuBarToastPanel(design::ToastCenter& center,
                                     design::CaptureExclusion& captureExclusion)
    : captureExclusion_(captureExclusion) {
  widget_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                     Qt::WindowDoesNotAcceptFocus);
  widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  widget_->setAttribute(Qt::WA_TranslucentBackground);
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  widget_->setWindowTitle(QString::fromUtf8(kWindowTitle));
  widget_->setFixedSize(static_cast<int>(MenuBarToastHost::kPanelSize.width),
                        static_cast<int>(MenuBarToastHost::kPanelSize.height));
  stack_ = new design::ToastStack(center, widget_, design::ToastStack::Edge::top);
  // Clear around the cards, for the pointer too: clicks there reach the
  // windows below. An empty mask would mean none, so a closing panel keeps
  // one point.
  stack_->onPointerRegionChange = [this] {
    const QRegion cards = stack_->pointerRegion();
    if (widget_) widget_->setMask(cards.isEmpty() ? QRegion(0, 0, 1, 1) : cards);
  };
  stack_->onPointerRegionChange();
  widget_->winId();
  design::x11::makeSticky(*widget_);
  captureExclusion_.add(windowId(*widget_));
  // At the status bar's level, under the countdown and the camera bubble.
  design::QtPanelWindow::joinStacking(*widget_, design::DSHUDPanel::statusBarLevel);
}

MenuBarToastPanel::~MenuBarToastPanel() {
  if (!widget_) return;
  captureExclusion_.remove(windowId(*widget_));
  delete widget_.data();
}

BottomLeftOriginRect MenuBarToastPanel::frame() const {
  if (!widget_) return {};
  const QRect g = widget_->geometry();
  return flipped(Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                 design::QtPanelWindow::firstScreenHeight());
}

std::optional<Size> MenuBarToastPanel::fittingSize() const {
  if (!widget_ || !stack_) return std::nullopt;
  const QRegion cards = stack_->pointerRegion();
  if (cards.isEmpty()) return std::nullopt;
  return Size{double(widget_->width()), double(cards.boundingRect().bottom() + 1)};
}

void MenuBarToastPanel::setFrame(const BottomLeftOriginRect& frame) {
  if (widget_) widget_->setGeometry(toQt(frame));
}

void MenuBarToastPanel::animate(const Animation& animation) {
  if (animation.frame) setFrame(*animation.frame);
}

void MenuBarToastPanel::orderFront(bool) {
  if (!widget_) return;
  const bool wasHidden = !widget_->isVisible();
  design::QtPanelWindow::orderJoinedFront(*widget_);
  // A window manager forgets the sticky state of an unmapped window.
  if (wasHidden) design::x11::makeSticky(*widget_);
}

void MenuBarToastPanel::orderOut() {
  if (widget_) widget_->hide();
}

bool MenuBarToastPanel::isVisible() const {
  return widget_ && widget_->isVisible();
}

QtShellToasts::QtShellToasts(design::Announcer& announcer,
                             std::shared_ptr<DisplayOptions> displayOptions,
                             const design::Screens& screens,
                             design::CaptureExclusion& captureExclusion)
    : displayOptions_(displayOptions ? std::move(displayOptions)
                                     : throw std::invalid_argument(
                                           "the shell's toasts are made without display options")),
      host_(screens, announcer,
            [this, &captureExclusion](design::ToastCenter& center) {
              auto made = std::make_shared<MenuBarToastPanel>(center, captureExclusion);
              made->stack()->setReduceMotion(displayOptions_->reduceMotion());
              return made;
            }),
      router_(host_,
              [] { return static_cast<ShellToasts::WindowKey>(QApplication::activeWindow()); }),
      context_(std::make_unique<QObject>()) {}

QtShellToasts::~QtShellToasts() = default;

void QtShellToasts::show(std::string title, std::optional<std::string> message,
                         design::ToastKind style, std::optional<std::string> actionTitle,
                         std::function<void()> action) {
  followReduceMotion();
  router_.show(std::move(title), std::move(message), style, std::move(actionTitle),
               std::move(action));
}

void QtShellToasts::present(std::string title, std::optional<std::string> message,
                            design::ToastKind style, std::optional<std::string> actionTitle,
                            std::function<void()> action) {
  followReduceMotion();
  host_.present(std::move(title), std::move(message), style, std::move(actionTitle),
                std::move(action));
}

void QtShellToasts::followReduceMotion() {
  if (MenuBarToastPanel* shown = panel())
    shown->stack()->setReduceMotion(displayOptions_->reduceMotion());
}

void QtShellToasts::showUpdateToast(UpdateToast toast) {
  followReduceMotion();
  router_.showUpdateToast(std::move(toast));
}

void QtShellToasts::registerWindow(QWidget* window, design::ToastCenter& center) {
  QWidget* top = window->window();
  const ShellToasts::WindowKey key = top;
  QPointer<QWidget> watched(top);
  router_.registerWindow(
      key, [watched] { return watched && watched->isVisible(); }, center);
  // The entry goes with its window, so a later window at the same address
  // is never taken for it.
  QObject::connect(top, &QObject::destroyed, context_.get(),
                   [this, key] { router_.unregisterWindow(key); });
}

void QtShellToasts::setAnchor(const StatusItemAnchor* anchor) {
  host_.setAnchor(anchor);
}

MenuBarToastPanel* QtShellToasts::panel() const {
  return static_cast<MenuBarToastPanel*>(host_.panel());
}

}  // namespace quendix
