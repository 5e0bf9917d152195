#include "design/widgets/Loading.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <vector>

#include "design/Components.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/ApplicationScoped.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "foundation/Clock.h"

namespace quendix::design {
namespace {

// About one display frame.
constexpr int kFrameMilliseconds = 16;

// One for the application (applicationScoped): its widgets tick together.
struct Ticker {
  ~Ticker() { delete timer; }
  QTimer* timer = nullptr;
  std::vector<QPointer<QWidget>> widgets;

  void prune() {
    std::erase_if(widgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
  }
};

Ticker& ticker() {
  return applicationScoped<Ticker>();
}

}  // namespace

void FrameTicker::add(QWidget* widget) {
  Ticker& t = ticker();
  t.prune();
  if (isTicking(widget)) return;
  t.widgets.emplace_back(widget);
  if (t.timer == nullptr) {
    t.timer = new QTimer();
    t.timer->setInterval(kFrameMilliseconds);
    QObject::connect(t.timer, &QTimer::timeout, [] {
      Ticker& tk = ticker();
      tk.prune();
      for (const auto& w : tk.widgets) w->update();
      if (tk.widgets.empty()) tk.timer->stop();
    });
  }
  if (!t.timer->isActive()) t.timer->start();
}

void FrameTicker::remove(QWidget* widget) {
  Ticker& t = ticker();
  std::erase_if(t.widgets,
                [&](const QPointer<QWidget>& w) { return w.isNull() || w.data() == widget; });
  if (t.widgets.empty() && t.timer != nullptr) t.timer->stop();
}

bool FrameTicker::isTicking(const QWidget* widget) {
  for (const auto& w : ticker().widgets)
    if (w.data() == widget) return true;
  return false;
}

void paintSpinner(QPainter& painter, const QRectF& rect, double lineWidth, const QColor& color) {
  paintSpinner(painter, rect, lineWidth, color, 0.3,
               spinnerAngleDegrees(Clock::current().wallNow()));
}

void paintSpinner(QPainter& painter, const QRectF& rect, double lineWidth, const QColor& color,
                  double trackOpacity, double angle) {
  const double half = lineWidth / 2;
  const QRectF circle = rect.adjusted(half, half, -half, -half);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  QColor faint = color;
  faint.setAlphaF(color.alphaF() * trackOpacity);
  QPen ring(faint, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.setPen(ring);
  painter.drawEllipse(circle);
  // The quarter starts at 3 o'clock and runs clockwise; the angle turns it
  // further clockwise. Qt counts angles counter-clockwise in 1/16 degrees.
  painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(circle, static_cast<int>(-angle * 16), -90 * 16);
  painter.restore();
}

DSSpinner::DSSpinner(double size, double lineWidth, QWidget* parent)
    : QWidget(parent), size_(size), lineWidth_(lineWidth), color_(Qt::black) {
  setAccessibleName(QStringLiteral("Loading"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DSSpinner::setColor(QColor color) {
  color_ = color;
  update();
}

double DSSpinner::angle() const {
  return spinnerAngleDegrees(Clock::current().wallNow());
}

QSize DSSpinner::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void DSSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF frame(QPointF(width() / 2.0 - size_ / 2, height() / 2.0 - size_ / 2),
                     QSizeF(size_, size_));
  paintSpinner(painter, frame, lineWidth_, color_);
}

void DSSpinner::showEvent(QShowEvent*) {
  FrameTicker::add(this);
}
void DSSpinner::hideEvent(QHideEvent*) {
  FrameTicker::remove(this);
}

HUDSpinner::HUDSpinner(double size, double lineWidth, std::optional<QColor> color,
                       double trackOpacity, QWidget* parent)
    : QWidget(parent),
      size_(size),
      lineWidth_(lineWidth),
      color_(std::move(color)),
      trackOpacity_(trackOpacity) {
  hideFromSpeech(this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

void HUDSpinner::setColor(std::optional<QColor> color) {
  color_ = std::move(color);
  update();
}

double HUDSpinner::angle() const {
  if (!turning_) return 0;
  const double seconds = Clock::seconds(Clock::current().now()) - Clock::seconds(turningSince_);
  return (seconds - std::floor(seconds)) * 360.0;
}

QColor HUDSpinner::strokeColor() const {
  return color_ ? *color_ : toQColor(hudPaletteOf(this).fg);
}

QSize HUDSpinner::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void HUDSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF frame(QPointF(width() / 2.0 - size_ / 2, height() / 2.0 - size_ / 2),
                     QSizeF(size_, size_));
  paintSpinner(painter, frame, lineWidth_, strokeColor(), trackOpacity_, angle());
}

void HUDSpinner::showEvent(QShowEvent*) {
  if (!turning_ && !reduceMotion_) {
    turning_ = true;
    turningSince_ = Clock::current().now();
  }
  if (turning_) FrameTicker::add(this);
}

void HUDSpinner::hideEvent(QHideEvent*) {
  FrameTicker::remove(this);
}

DSSkeleton::DSSkeleton(std::optional<double> width, double height, double cornerRadius,
                       std::optional<Color> color, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), cornerRadius_(cornerRadius), color_(color) {
  hideFromSpeech(this);
  setSizePolicy(width_ ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (width_) setFixedWidth(static_cast<int>(*width_));
  setFixedHeight(static_cast<int>(height_));
}

void DSSkeleton::setReduceMotion(bool on) {
  reduceMotion_ = on;
  updateTicking();
  update();
}

double DSSkeleton::opacity() const {
  return skeletonOpacity(Clock::current().wallNow(), reduceMotion_);
}

QSize DSSkeleton::sizeHint() const {
  return {static_cast<int>(width_.value_or(0)), static_cast<int>(height_)};
}

void DSSkeleton::updateTicking() {
  if (isVisible() && !reduceMotion_)
    FrameTicker::add(this);
  else
    FrameTicker::remove(this);
}

void DSSkeleton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity());
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_ ? toQColor(*color_) : tokenColor(Theme::ColorToken::muted, this));
  painter.drawPath(roundedRectPath(QRectF(rect()), cornerRadius_));
}

void DSSkeleton::showEvent(QShowEvent*) {
  updateTicking();
}
void DSSkeleton::hideEvent(QHideEvent*) {
  FrameTicker::remove(this);
}

}  // namespace quendix::design
