#include "recording_hud/widgets/WindowHighlightView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include "design/panels/CaptureExclusion.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/ShapedForms.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/Painting.h"

namespace quendix::hud {

namespace {

constexpr double kHoleRadius = 10;
constexpr double kOutlineWidth = 3;

}  // namespace

WindowHighlightView::WindowHighlightView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void WindowHighlightView::setContent(const design::HUDPalette& palette,
                                     const std::optional<BottomLeftOriginRect>& target,
                                     std::vector<BottomLeftOriginRect> occluders) {
  palette_ = palette;
  target_ = target;
  occluders_ = std::move(occluders);
  updateShape();
  update();
}

void WindowHighlightView::setShaped(bool shaped) {
  if (shaped == shaped_) return;
  shaped_ = shaped;
  updateShape();
  update();
}

void WindowHighlightView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateShape();
}

void WindowHighlightView::updateShape() {
  if (!isWindow()) return;
  if (!shaped_) return design::applyShape(*this, nullptr);
  const QRect bounds = rect();
  QRegion shape = design::dimmingRows(bounds);
  if (target_) {
    const QRectF target(target_->x, height() - target_->y - target_->height, target_->width,
                        target_->height);
    QPainterPath hole;
    hole.addRoundedRect(target, kHoleRadius, kHoleRadius);
    const QRegion holeRegion = design::regionOf(hole, size());
    QRegion inFront;
    for (const auto& o : occluders_)
      inFront += QRectF(o.x, height() - o.y - o.height, o.width, o.height).toAlignedRect();
    // The window shows whole, but what stands in front of it stays dimmed.
    shape -= holeRegion - inFront;
    QPainterPath outer;
    outer.addRoundedRect(target.adjusted(-kOutlineWidth - 1, -kOutlineWidth - 1, kOutlineWidth + 1,
                                         kOutlineWidth + 1),
                         kHoleRadius + kOutlineWidth + 1, kHoleRadius + kOutlineWidth + 1);
    shape += (design::regionOf(outer, size()) - holeRegion) - inFront;
  }
  design::applyShape(*this, &shape);
}

void WindowHighlightView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor scrim =
      shaped_ ? design::opaque(design::toQColor(palette_.scrim)) : design::toQColor(palette_.scrim);
  const QRectF bounds(0, 0, width(), height());
  const auto local = [this](const BottomLeftOriginRect& r) {
    return QRectF(r.x, height() - r.y - r.height, r.width, r.height);
  };
  if (!target_) {
    painter.fillRect(bounds, scrim);
    return;
  }
  const QRectF target = local(*target_);
  QPainterPath hole;
  hole.addRoundedRect(target, kHoleRadius, kHoleRadius);
  QPainterPath veil;
  veil.setFillRule(Qt::OddEvenFill);
  veil.addRect(bounds);
  veil.addPath(hole);
  painter.fillPath(veil, scrim);

  // The windows in front as one area: an overlap is neither dimmed twice
  // nor taken back into the outline's clip.
  QRegion inFront;
  for (const auto& o : occluders_) inFront += local(o).toAlignedRect();
  if (!inFront.isEmpty()) {
    QPainterPath front;
    front.addRegion(inFront);
    painter.fillPath(hole.intersected(front), scrim);
  }

  painter.save();
  painter.setClipRegion(QRegion(bounds.toAlignedRect()) - inFront);
  QPen pen(design::toQColor(palette_.primary));
  pen.setWidthF(kOutlineWidth);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double grow = kOutlineWidth / 2;
  painter.drawRoundedRect(target.adjusted(-grow, -grow, grow, grow), kHoleRadius + grow,
                          kHoleRadius + grow);
  painter.restore();
}

namespace {

class QtHighlightScrim final : public HighlightScrim {
 public:
  QtHighlightScrim(const TargetScreen& screen, design::CaptureExclusion& captureExclusion)
      : captureExclusion_(captureExclusion) {
    view_ = new WindowHighlightView;
    view_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint);
    view_->setAttribute(Qt::WA_ShowWithoutActivating);
    view_->setWindowTitle("window-target-scrim");
    const double firstHeight = firstScreenHeight();
    const Rect frame = flipped(screen.frame, firstHeight);
    view_->setGeometry(QRect(static_cast<int>(frame.x), static_cast<int>(frame.y),
                             static_cast<int>(frame.width), static_cast<int>(frame.height)));
    view_->winId();
    design::x11::makeSticky(*view_);
    windowId_ = static_cast<std::uint32_t>(view_->winId());
    captureExclusion_.add(windowId_);
    design::QtPanelWindow::joinStacking(*view_, design::DSHUDPanel::veilLevel);
    view_->setShaped(design::x11::available() && !design::x11::hasCompositor());
    QPointer<WindowHighlightView> view = view_;
    design::x11::followCompositor(*view_, [view](bool running) {
      if (view) view->setShaped(!running);
    });
  }
  ~QtHighlightScrim() override {
    captureExclusion_.remove(windowId_);
    delete view_.data();
  }

  void setContent(const design::HUDPalette& palette,
                  const std::optional<BottomLeftOriginRect>& target,
                  const std::vector<BottomLeftOriginRect>& occluders) override {
    if (view_) view_->setContent(palette, target, occluders);
  }
  void orderFront() override {
    if (!view_) return;
    design::QtPanelWindow::orderJoinedFront(*view_);
  }
  void orderOut() override {
    if (view_) view_->hide();
  }

 private:
  static double firstScreenHeight() {
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0.0 : screens.front()->geometry().height();
  }

  design::CaptureExclusion& captureExclusion_;
  QPointer<WindowHighlightView> view_;
  std::uint32_t windowId_ = 0;
};

}  // namespace

std::unique_ptr<HighlightScrim> makeQtHighlightScrim(const TargetScreen& screen,
                                                     design::CaptureExclusion& captureExclusion) {
  return std::make_unique<QtHighlightScrim>(screen, captureExclusion);
}

}  // namespace quendix::hud
