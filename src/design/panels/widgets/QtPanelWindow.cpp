#include "design/panels/widgets/QtPanelWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "design/panels/CaptureExclusion.h"
#include "design/panels/PanelLevels.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/ShapedForms.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/ApplicationScoped.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Surface.h"

namespace quendix::design {
namespace {

// Every panel window by registry id, for restacking. Kept with the
// application (applicationScoped): it orders the application's own windows.
struct Stack {
  PanelLevels levels;
  std::map<PanelLevels::WindowId, QPointer<QWidget>> windows;
  // Whether the window manager's restacks are followed.
  bool followingManager = false;
};
Stack& stack() {
  return applicationScoped<Stack>();
}

PanelLevels::WindowId registryId(const void* window) {
  return reinterpret_cast<PanelLevels::WindowId>(window);
}

bool unmanaged(const QWidget& window) {
  return window.windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

constexpr const char* kAboveApplications = "quendixAboveApplications";

bool aboveApplications(const QWidget& window) {
  return window.property(kAboveApplications).toBool();
}

std::vector<QWidget*> shownInLevelOrder() {
  std::vector<QWidget*> shown;
  for (PanelLevels::WindowId id : stack().levels.stackingOrder()) {
    auto it = stack().windows.find(id);
    if (it != stack().windows.end() && it->second && it->second->isVisible())
      shown.push_back(it->second);
  }
  return shown;
}

// Puts the windows that stay above applications on top, in their levels'
// order. Raising them moves no window the manager manages, so the manager
// does not restack in turn.
void raiseAboveApplications(const std::vector<QWidget*>& shown) {
  for (QWidget* window : shown) {
    if (!aboveApplications(*window)) continue;
    if (x11::available()) {
      x11::stackUnder(*window, nullptr);
    } else {
      window->raise();
    }
  }
}

// Raises the shown windows bottom to top, as the window manager knows only
// "above". A window the manager does not manage goes under the next shown
// managed window above it instead: raised, it would cover every panel.
void restack() {
  const std::vector<QWidget*> shown = shownInLevelOrder();
  for (QWidget* window : shown) {
    if (!unmanaged(*window)) window->raise();
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!unmanaged(*shown[i]) || aboveApplications(*shown[i])) continue;
    QWidget* above = nullptr;
    for (std::size_t j = i + 1; j < shown.size() && !above; ++j) {
      if (!unmanaged(*shown[j])) above = shown[j];
    }
    if (x11::available()) {
      x11::stackUnder(*shown[i], above);
    } else {
      shown[i]->raise();
    }
  }
  raiseAboveApplications(shown);
}

// The window manager restacks when it activates a window (a fullscreen
// one goes over all it manages): the windows above applications go back on
// top after it. Followed once the first such window is made.
void followManagerRestacks() {
  if (!x11::available() || !QCoreApplication::instance() ||
      std::exchange(stack().followingManager, true))
    return;
  x11::followStacking(*QCoreApplication::instance(),
                      [] { raiseAboveApplications(shownInLevelOrder()); });
}

// The window manager raises a window it activates or that is clicked: the
// levels are put back after it. One for the application, as the stack.
class RestackAfterManager final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::MouseButtonPress) {
      if (!pending_) {
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
          pending_ = false;
          restack();
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool pending_ = false;
};

void watchManagerRaises(QWidget& window) {
  window.installEventFilter(&applicationScoped<RestackAfterManager>());
}

// Shows a registered window at the top of its level.
void orderIn(QWidget& window, PanelLevels::WindowId id) {
  window.show();
  stack().levels.orderedFront(id);
  restack();
}

QRect toQt(const BottomLeftOriginRect& frame) {
  const Rect r = flipped(frame, QtPanelWindow::firstScreenHeight());
  return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
               static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

BottomLeftOriginRect fromQt(const QRect& r) {
  return flipped(Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                 QtPanelWindow::firstScreenHeight());
}

// The ease-out timing of every panel animation.
QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

}  // namespace

// The top-level: tells its owner about layouts and moves, and drags the
// window by its background when movable.
class QtPanelWindow::Widget final : public QWidget {
 public:
  explicit Widget(QtPanelWindow& owner) : owner_(owner) {}

 protected:
  bool event(QEvent* e) override {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest && owner_.layoutHandler_) owner_.layoutHandler_();
    return handled;
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    owner_.followWidgetGeometry();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    owner_.followWidgetGeometry();
  }
  void closeEvent(QCloseEvent* e) override {
    // Panels are hidden by their owners, never closed by the desktop.
    e->ignore();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!owner_.movable_ || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = e->globalPosition();
    systemMove_ = false;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
    if (systemMove_) return;
    const QPointF now = e->globalPosition();
    const auto translation =
        DSWindowBox::gestureTranslation({pressed_->x(), pressed_->y()}, {now.x(), now.y()});
    if (!translation && !owner_.dragBox_.start) return;
    // Under a window manager the manager moves the window; else by hand.
    if (!owner_.dragBox_.start && x11::hasWindowManager() && !unmanaged(*this) && windowHandle() &&
        windowHandle()->startSystemMove()) {
      systemMove_ = true;
      return;
    }
    const Point t = translation.value_or(Point{now.x() - pressed_->x(), now.y() - pressed_->y()});
    owner_.dragBox_.drag(t, flippedPoint({now.x(), now.y()}, firstScreenHeight()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_.reset();
    systemMove_ = false;
    owner_.dragBox_.end();
  }

 private:
  QtPanelWindow& owner_;
  std::optional<QPointF> pressed_;
  bool systemMove_ = false;
};

std::shared_ptr<QtPanelWindow> QtPanelWindow::create(const DSHUDPanel::WindowSettings& settings,
                                                     QWidget* content, PanelEnvironment& panels) {
  auto window = std::make_shared<QtPanelWindow>(settings, content, panels);
  window->dragBox_.window = window;
  return window;
}

QtPanelWindow::QtPanelWindow(const DSHUDPanel::WindowSettings& settings, QWidget* content,
                             PanelEnvironment& panels)
    : captureExclusion_(panels.captureExclusion()),
      content_(content),
      frame_(settings.initialFrame),
      allowsKey_(settings.allowsKey),
      excluded_(settings.excludedFromCapture),
      movable_(settings.movable) {
  widget_ = new Widget(*this);
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  if (!allowsKey_) flags |= Qt::WindowDoesNotAcceptFocus;
  widget_->setWindowFlags(flags);
  if (settings.aboveApplications) keepAboveApplications(*widget_);
  widget_->setAttribute(Qt::WA_ShowWithoutActivating);
  widget_->setAttribute(Qt::WA_TranslucentBackground);
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  widget_->setWindowTitle(QStringLiteral("Quendix panel"));

  surface_ = new HUDSurface(settings.cornerRadius);
  surface_->follow(panels.theme());
  auto* surfaceLayout = new QHBoxLayout(surface_);
  surfaceLayout->setContentsMargins(0, 0, 0, 0);
  if (content_) surfaceLayout->addWidget(content_);

  auto* layout = new QHBoxLayout(widget_);
  layout->setContentsMargins(0, 0, 0, 0);
  if (settings.surfaceFills) {
    layout->addWidget(surface_);
  } else {
    // The surface keeps the content's own size inside the window.
    surface_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(surface_, 0, Qt::AlignCenter);
    // The window takes the size fitted to its content, never a minimum the
    // layout works out from the content's parts: a part's minimum can stay
    // behind from a page no longer shown and hold the window taller.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
  }

  // The surface moves inside a window that keeps its content's size.
  class SurfaceWatch final : public QObject {
   public:
    SurfaceWatch(QtPanelWindow& owner, QObject* parent) : QObject(parent), owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Resize || e->type() == QEvent::Move) owner_.updateShape();
      return QObject::eventFilter(watched, e);
    }

   private:
    QtPanelWindow& owner_;
  };
  surface_->installEventFilter(new SurfaceWatch(*this, surface_));
  shaped_ = x11::available() && !x11::hasCompositor();
  x11::followCompositor(*widget_, [this](bool running) {
    shaped_ = !running;
    updateShape();
  });

  widget_->winId();
  x11::makeSticky(*widget_);
  if (excluded_) captureExclusion_.add(static_cast<std::uint32_t>(widget_->winId()));
  stack().levels.add(registryId(this), settings.level);
  stack().windows[registryId(this)] = widget_;
  watchManagerRaises(*widget_);
  showGeometry(frame_);
}

QtPanelWindow::~QtPanelWindow() {
  stopAnimation();
  stack().levels.remove(registryId(this));
  stack().windows.erase(registryId(this));
  if (widget_) {
    if (excluded_) captureExclusion_.remove(static_cast<std::uint32_t>(widget_->winId()));
    delete widget_.data();
  }
}

double QtPanelWindow::firstScreenHeight() {
  const auto screens = QGuiApplication::screens();
  return screens.isEmpty() ? 0 : screens.front()->geometry().height();
}

void QtPanelWindow::setFrame(const BottomLeftOriginRect& frame) {
  stopAnimation();
  frame_ = frame;
  showGeometry(frame);
}

void QtPanelWindow::setAlpha(double alpha) {
  stopAnimation();
  alpha_ = alpha;
  if (widget_) widget_->setWindowOpacity(alpha);
  updateInputTransparency();
}

void QtPanelWindow::animate(const Animation& animation) {
  stopAnimation();
  if (!widget_) return;
  const double fromAlpha = widget_->windowOpacity();
  const BottomLeftOriginRect fromFrame = frame_;
  if (animation.alpha) alpha_ = *animation.alpha;
  if (animation.frame) frame_ = *animation.frame;
  updateInputTransparency();
  const double toAlpha = alpha_;
  const BottomLeftOriginRect toFrame = frame_;

  auto* a = new QVariantAnimation(widget_);
  a->setStartValue(0.0);
  a->setEndValue(1.0);
  a->setDuration(static_cast<int>(std::lround(animation.duration * 1000)));
  a->setEasingCurve(easeOut());
  const bool moves = animation.frame.has_value();
  QObject::connect(a, &QVariantAnimation::valueChanged, widget_,
                   [this, fromAlpha, toAlpha, fromFrame, toFrame, moves](const QVariant& v) {
                     const double t = v.toDouble();
                     widget_->setWindowOpacity(fromAlpha + (toAlpha - fromAlpha) * t);
                     if (moves) {
                       const auto mix = [t](double a, double b) { return a + (b - a) * t; };
                       showGeometry({mix(fromFrame.x, toFrame.x), mix(fromFrame.y, toFrame.y),
                                     toFrame.width, toFrame.height});
                     }
                   });
  animation_ = a;
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void QtPanelWindow::stopAnimation() {
  if (!animation_) return;
  QVariantAnimation* a = animation_;
  animation_ = nullptr;
  a->stop();
  if (widget_) {
    widget_->setWindowOpacity(alpha_);
    showGeometry(frame_);
  }
}

void QtPanelWindow::orderFront(bool makeKey) {
  if (!widget_) return;
  const bool wasHidden = !widget_->isVisible();
  orderIn(*widget_, registryId(this));
  if (wasHidden) x11::makeSticky(*widget_);
  if (makeKey && allowsKey_) widget_->activateWindow();
}

void QtPanelWindow::orderOut() {
  stopAnimation();
  if (!widget_) return;
  const bool hadKeyboard = widget_->isVisible() && widget_->isActiveWindow();
  widget_->hide();
  // A hidden panel keeps no keyboard: it goes back to where the user was,
  // unless another window of ours took it meanwhile.
  if (hadKeyboard) {
    x11::flush();
    QTimer::singleShot(0, [] { x11::returnFocus(false); });
  }
}

QWidget* QtPanelWindow::widget() const {
  return widget_.data();
}

bool QtPanelWindow::isVisible() const {
  return widget_ && widget_->isVisible();
}

std::optional<Size> QtPanelWindow::fittingSize() const {
  if (!content_ || !surface_) return std::nullopt;
  const QSize hint = surface_->sizeHint();
  return Size{double(hint.width()), double(hint.height())};
}

void QtPanelWindow::setContentLayoutHandler(std::function<void()> handler) {
  layoutHandler_ = std::move(handler);
}

void QtPanelWindow::setAllowsKey(bool allows) {
  allowsKey_ = allows;
  if (widget_) setLiveFlag(*widget_, Qt::WindowDoesNotAcceptFocus, !allows);
}

void QtPanelWindow::showGeometry(const BottomLeftOriginRect& frame) {
  if (!widget_) return;
  applyingGeometry_ = true;
  widget_->setGeometry(toQt(frame));
  applyingGeometry_ = false;
}

void QtPanelWindow::followWidgetGeometry() {
  // A move by the window manager (a system drag) becomes the logical frame.
  if (applyingGeometry_ || animation_ || !widget_ || !widget_->isVisible()) return;
  const BottomLeftOriginRect now = fromQt(widget_->geometry());
  if (toQt(frame_) != widget_->geometry()) frame_ = now;
}

void QtPanelWindow::updateShape() {
  if (!widget_ || !surface_) return;
  if (!shaped_) {
    // Only a shape of ours is cleared: content may shape the window itself.
    if (std::exchange(appliedShape_, false)) applyShape(*widget_, nullptr);
    return;
  }
  appliedShape_ = true;
  const QRegion shape = regionOf(
      roundedRectPath(QRectF(surface_->geometry()), surface_->cornerRadius()), widget_->size());
  applyShape(*widget_, &shape);
}

void QtPanelWindow::updateInputTransparency() {
  if (!widget_) return;
  const bool transparent = alpha_ <= 0;
  const bool was = widget_->windowFlags().testFlag(Qt::WindowTransparentForInput);
  setLiveFlag(*widget_, Qt::WindowTransparentForInput, transparent);
  // A card that grows once shown (a line added) must take presses on all of it.
  if (was && !transparent) x11::resetInputShape(*widget_);
}

void QtPanelWindow::joinStacking(QWidget& window, int level) {
  const PanelLevels::WindowId id = registryId(&window);
  stack().levels.add(id, level);
  stack().windows[id] = &window;
  watchManagerRaises(window);
  QObject::connect(&window, &QObject::destroyed, [id] {
    stack().levels.remove(id);
    stack().windows.erase(id);
  });
}

void QtPanelWindow::orderJoinedFront(QWidget& window) {
  orderIn(window, registryId(&window));
}

void QtPanelWindow::keepAboveApplications(QWidget& window) {
  window.setWindowFlags(window.windowFlags() | Qt::X11BypassWindowManagerHint);
  window.setProperty(kAboveApplications, true);
  followManagerRestacks();
}

void QtPanelWindow::followFrame(QWidget& window, std::function<void()> changed) {
  class Watch final : public QObject {
   public:
    Watch(QWidget& window, std::function<void()> changed)
        : QObject(&window), changed_(std::move(changed)) {
      window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
      switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
          if (!pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
              pending_ = false;
              changed_();
            });
          }
          break;
        default:
          break;
      }
      return QObject::eventFilter(watched, event);
    }

   private:
    std::function<void()> changed_;
    bool pending_ = false;
  };
  new Watch(window, std::move(changed));
}

void QtPanelWindow::setLiveFlag(QWidget& window, Qt::WindowType flag, bool on) {
  Qt::WindowFlags flags = window.windowFlags();
  if (flags.testFlag(flag) == on) return;
  flags.setFlag(flag, on);
  // Tells the widget without re-creating (and so hiding) its window, then
  // the window system through the live QWindow.
  window.overrideWindowFlags(flags);
  if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
}

std::shared_ptr<DSHUDPanel> makeHUDPanel(const DSHUDPanel::Options& options,
                                         const std::function<QWidget*()>& content,
                                         PanelEnvironment& panels) {
  return DSHUDPanel::make(options, [&](const DSHUDPanel::WindowSettings& settings) {
    return QtPanelWindow::create(settings, content ? content() : nullptr, panels);
  });
}

QtPanelWindow& qtWindow(DSHUDPanel& panel) {
  return static_cast<QtPanelWindow&>(panel.window());
}

}  // namespace quendix::design
