#include "recording_hud/widgets/SelectionCanvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>
#include <memory>

#include "design/panels/CaptureExclusion.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/ShapedForms.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/Painting.h"

namespace quendix::hud {

namespace {

constexpr Qt::WindowFlags overlayFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// A display's frame as Qt places top-levels (y down).
QRect qtGeometry(const BottomLeftOriginRect& frame) {
  const Rect r = flipped(frame, design::QtPanelWindow::firstScreenHeight());
  return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
               static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

void prepareTopLevel(QWidget& window, design::CaptureExclusion& captureExclusion,
                     const BottomLeftOriginRect& frame, int level, Qt::WindowFlags extra = {}) {
  window.setWindowFlags(overlayFlags | extra);
  window.setAttribute(Qt::WA_TranslucentBackground);
  window.setGeometry(qtGeometry(frame));
  window.winId();
  design::x11::makeSticky(window);
  captureExclusion.add(static_cast<std::uint32_t>(window.winId()));
  design::QtPanelWindow::joinStacking(window, level);
}

void forgetTopLevel(QWidget& window, design::CaptureExclusion& captureExclusion) {
  if (window.internalWinId()) {
    captureExclusion.remove(static_cast<std::uint32_t>(window.winId()));
  }
}

class QtAreaOverlay final : public AreaOverlay {
 public:
  QtAreaOverlay(const BarScreen& screen, Events events, const design::HUDPalette& palette,
                design::CaptureExclusion& captureExclusion)
      : captureExclusion_(captureExclusion), frame_(screen.frame), events_(std::move(events)) {
    canvas_.setHUDPalette(palette);
    canvas_.setAccessibleName(AreaSelectorController::overlayLabel);
    canvas_.setCursor(Qt::CrossCursor);
    canvas_.setFocusPolicy(Qt::StrongFocus);
    // Not managed: a window manager keeps a focused frameless window that
    // covers a screen above every other (as full-screen), toolbar included.
    // It takes the keyboard itself when shown or clicked.
    prepareTopLevel(canvas_, captureExclusion_, frame_, design::DSHUDPanel::statusBarLevel,
                    Qt::X11BypassWindowManagerHint);
    // Without a compositor the canvas is cut to its dimmed rows and the
    // selected area, so the desktop shows through live; what falls through
    // its gaps is caught under it.
    catcher_ = std::make_unique<design::x11::InputCatcher>(design::x11::InputCatcher::Events{
        [this](const QPoint& p) { canvas_.onMouseDown(local(p)); },
        [this](const QPoint& p) { canvas_.onMouseDragged(local(p)); },
        [this](const QPoint& p) { canvas_.onMouseUp(local(p)); }});
    setShaped(design::x11::available() && !design::x11::hasCompositor());
    design::x11::followCompositor(canvas_, [this](bool running) { setShaped(!running); });
    keyboardWatch_.setInterval(100);
    QObject::connect(&keyboardWatch_, &QTimer::timeout, &canvas_, [this] {
      if (!canvas_.isVisible() || ++keyboardChecks_ > kKeyboardChecks) {
        keyboardWatch_.stop();
      } else if (!canvas_.isActiveWindow()) {
        takeKeyboard();
      }
    });
    canvas_.onMouseDown = [this](Point p) {
      keyboardWatch_.stop();
      if (!canvas_.isActiveWindow()) canvas_.activateWindow();
      if (events_.mouseDown) events_.mouseDown(global(p));
    };
    canvas_.onMouseDragged = [this](Point p) {
      if (events_.mouseDragged) events_.mouseDragged(global(p));
    };
    canvas_.onMouseUp = [this](Point) {
      if (events_.mouseUp) events_.mouseUp();
    };
    canvas_.onKeyDown = [this](QKeyEvent* event) {
      const auto key = areaKey(*event);
      if (!key || !events_.keyDown) return false;
      return events_.keyDown(*key, event->modifiers().testFlag(Qt::ShiftModifier));
    };
  }
  ~QtAreaOverlay() override { forgetTopLevel(canvas_, captureExclusion_); }

  void setState(const SelectionCanvasState& state) override { canvas_.setState(state); }
  void show(bool makeKey) override {
    // Only the overlay under the pointer may take the keyboard.
    canvas_.setAttribute(Qt::WA_ShowWithoutActivating, !makeKey);
    design::QtPanelWindow::orderJoinedFront(canvas_);
    if (canvas_.isShaped()) catcher_->show(qtGeometry(frame_), canvas_);
    if (!makeKey) return;
    takeKeyboard();
    // The window manager hands the focus on when the launcher hides, which
    // on a busy machine comes well after this: for a while, take the
    // keyboard back whenever it went elsewhere before the overlay was used.
    keyboardChecks_ = 0;
    keyboardWatch_.start();
  }
  void close() override {
    keyboardWatch_.stop();
    catcher_->hide();
    canvas_.hide();
  }

 private:
  Point global(Point local) const { return {frame_.x + local.x, frame_.y + local.y}; }

  void takeKeyboard() {
    canvas_.activateWindow();
    canvas_.setFocus(Qt::OtherFocusReason);
  }

  // A point of the catcher, which covers the canvas, in the canvas's terms.
  Point local(const QPoint& p) const {
    return {static_cast<double>(p.x()), canvas_.height() - static_cast<double>(p.y())};
  }

  void setShaped(bool shaped) {
    canvas_.setShaped(shaped);
    if (shaped && canvas_.isVisible()) {
      catcher_->show(qtGeometry(frame_), canvas_);
    } else {
      catcher_->hide();
    }
  }

  static constexpr int kKeyboardChecks = 30;

  design::CaptureExclusion& captureExclusion_;
  BottomLeftOriginRect frame_;
  Events events_;
  SelectionCanvasWidget canvas_;
  std::unique_ptr<design::x11::InputCatcher> catcher_;
  QTimer keyboardWatch_;
  int keyboardChecks_ = 0;
};

}  // namespace

SelectionCanvasWidget::SelectionCanvasWidget(QWidget* parent)
    : QWidget(parent), palette_(design::HUDPalette::light()) {
  setMouseTracking(true);
}

void SelectionCanvasWidget::setHUDPalette(const design::HUDPalette& palette) {
  palette_ = palette;
  update();
}

void SelectionCanvasWidget::setScrimColor(std::optional<QColor> color) {
  scrimColor_ = color;
  update();
}

void SelectionCanvasWidget::setState(const SelectionCanvasState& state) {
  if (state == state_) return;
  state_ = state;
  updateShape();
  update();
}

void SelectionCanvasWidget::setShaped(bool shaped) {
  if (shaped == shaped_) return;
  shaped_ = shaped;
  updateShape();
  update();
}

void SelectionCanvasWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateShape();
}

QFont SelectionCanvasWidget::labelFont() const {
  QFont font = this->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  font.setStyleHint(QFont::Monospace);
  return font;
}

void SelectionCanvasWidget::updateShape() {
  if (!shaped_) {
    if (isWindow()) design::applyShape(*this, nullptr);
    return;
  }
  QRegion shape = design::dimmingRows(rect());
  if (state_.cutout) shape -= toQt(*state_.cutout).toAlignedRect();
  if (canvas::drawsDecorations(state_)) {
    const BottomLeftOriginRect cutout = *state_.cutout;
    const int band = static_cast<int>(std::ceil(state_.outlineWidth)) + 1;
    const QRect outline = toQt(canvas::outlineRect(cutout, state_.outlineWidth)).toAlignedRect();
    shape += QRegion(outline.adjusted(-band, -band, band, band)) -
             QRegion(outline.adjusted(band, band, -band, -band));
    if (state_.showsHandles) {
      for (const Point centre : handlePoints(cutout))
        shape += toQt(canvas::handleRect(centre)).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (state_.sizeLabel) {
      const QFontMetricsF metrics(labelFont());
      shape +=
          toQt(canvas::labelPill(
                   cutout, metrics.horizontalAdvance(QString::fromStdString(*state_.sizeLabel))))
              .toAlignedRect();
    }
  }
  if (isWindow()) design::applyShape(*this, &shape);
}

QRectF SelectionCanvasWidget::toQt(const BottomLeftOriginRect& r) const {
  return {r.x, height() - r.y - r.height, r.width, r.height};
}

Point SelectionCanvasWidget::fromQt(QPointF p) const { return {p.x(), height() - p.y()}; }

void SelectionCanvasWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  QPainterPath scrim;
  scrim.setFillRule(Qt::OddEvenFill);
  scrim.addRect(QRectF(rect()));
  if (state_.cutout) scrim.addRect(toQt(*state_.cutout));
  const QColor scrimColor = scrimColor_.value_or(design::toQColor(palette_.areaScrim));
  painter.fillPath(scrim, shaped_ ? design::opaque(scrimColor) : scrimColor);

  if (!canvas::drawsDecorations(state_)) return;
  const BottomLeftOriginRect cutout = *state_.cutout;
  const QColor primary = design::toQColor(palette_.primary);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(primary, state_.outlineWidth));
  painter.drawRect(toQt(canvas::outlineRect(cutout, state_.outlineWidth)));

  if (state_.showsHandles) {
    painter.setPen(QPen(primary, canvas::handleLineWidth));
    painter.setBrush(Qt::white);
    for (const Point centre : handlePoints(cutout)) {
      painter.drawRoundedRect(toQt(canvas::handleRect(centre)), 2, 2);
    }
  }

  if (state_.sizeLabel) {
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QString text = QString::fromStdString(*state_.sizeLabel);
    const QRectF pill = toQt(canvas::labelPill(cutout, metrics.horizontalAdvance(text)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    painter.drawRoundedRect(pill, 6, 6);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
  }
}

void SelectionCanvasWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  onMouseDown(fromQt(event->position()));
}

void SelectionCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons().testFlag(Qt::LeftButton)) onMouseDragged(fromQt(event->position()));
}

void SelectionCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  onMouseUp(fromQt(event->position()));
}

void SelectionCanvasWidget::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown(event)) return;
  QWidget::keyPressEvent(event);
}

std::optional<AreaKey> areaKey(const QKeyEvent& event) {
  const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
  switch (event.key()) {
    case Qt::Key_Return:
      return AreaKey::returnKey;
    case Qt::Key_Enter:
      return AreaKey::enter;
    case Qt::Key_Escape:
      return AreaKey::escape;
    case Qt::Key_Left:
      return AreaKey::left;
    case Qt::Key_Right:
      return AreaKey::right;
    case Qt::Key_Down:
      return AreaKey::down;
    case Qt::Key_Up:
      return AreaKey::up;
    case Qt::Key_A:
      if (ctrl) return AreaKey::selectAll;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

AreaSelectorController::OverlayFactory qtAreaOverlays(const design::HUDPalette& palette,
                                                      design::CaptureExclusion& captureExclusion) {
  return [palette, &captureExclusion](const BarScreen& screen, AreaOverlay::Events events) {
    return std::make_unique<QtAreaOverlay>(screen, std::move(events), palette, captureExclusion);
  };
}

AreaScrims::AreaScrims(design::CaptureExclusion& captureExclusion)
    : captureExclusion_(captureExclusion) {}

AreaScrims::~AreaScrims() { remove(); }

void AreaScrims::show(const BottomLeftOriginRect& area, const std::vector<BarScreen>& screens) {
  remove();
  for (const auto& screen : screens) {
    auto window = std::make_unique<SelectionCanvasWidget>();
    window->setScrimColor(QColor(0, 0, 0, 102));
    SelectionCanvasState state;
    state.outlineWidth = 0;
    if (const auto overlap = area.intersection(screen.frame)) {
      state.cutout = BottomLeftOriginRect{overlap->x - screen.frame.x,
                                          overlap->y - screen.frame.y, overlap->width,
                                          overlap->height};
    }
    window->setState(state);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Not managed: a window manager's frame around it would take the clicks
    // that its own input shape lets through.
    prepareTopLevel(*window, captureExclusion_, screen.frame, design::DSHUDPanel::veilLevel,
                    Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                        Qt::X11BypassWindowManagerHint);
    SelectionCanvasWidget* scrim = window.get();
    scrim->setShaped(design::x11::available() && !design::x11::hasCompositor());
    design::x11::followCompositor(*scrim, [scrim](bool running) { scrim->setShaped(!running); });
    design::QtPanelWindow::orderJoinedFront(*window);
    windows_.push_back(std::move(window));
  }
}

void AreaScrims::remove() {
  for (auto& window : windows_) forgetTopLevel(*window, captureExclusion_);
  windows_.clear();
}

std::vector<QWidget*> AreaScrims::windows() const {
  std::vector<QWidget*> all;
  for (const auto& w : windows_) all.push_back(w.get());
  return all;
}

}  // namespace quendix::hud
