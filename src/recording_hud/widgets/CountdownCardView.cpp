#include "recording_hud/widgets/CountdownCardView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariantAnimation>
#include <cmath>

#include "design/HUDContrast.h"
#include "design/panels/CaptureExclusion.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/Painting.h"

namespace quendix::hud {

namespace {

using Kind = CountdownModel::Phase::Kind;

constexpr double padTop = 22;
constexpr double padSide = 20;
constexpr double padBottom = 18;
constexpr double gap = 12;
constexpr double ringSide = 112;
constexpr double buttonHeight = 32;

double textHeight(const QFont& font, const QString& text, double width) {
  const QFontMetricsF metrics(font);
  return metrics.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

}  // namespace

CountdownCardView::CountdownCardView(CountdownModel& model, design::HUDTheme& theme,
                                     std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme), reduceMotion_(std::move(reduceMotion)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  ring_ = model_.ringProgress.value();
  auto relayout = [this] {
    updateGeometry();
    update();
  };
  subscriptions_.push_back(model_.phase.subscribeToChanges([relayout](const auto&) { relayout(); }));
  subscriptions_.push_back(model_.caption.subscribeToChanges([relayout](const auto&) { relayout(); }));
  subscriptions_.push_back(model_.isSlow.subscribeToChanges([relayout](const auto&) { relayout(); }));
  subscriptions_.push_back(model_.remaining.subscribeToChanges([this](const auto&) { update(); }));
  subscriptions_.push_back(
      model_.ringProgress.subscribeToChanges([this](const auto&) { followRing(); }));
  subscriptions_.push_back(theme_.subscribe([this](const design::HUDPalette&) { update(); }));

  spinner_ = new QVariantAnimation(this);
  spinner_->setStartValue(0.0);
  spinner_->setEndValue(360.0);
  spinner_->setDuration(900);
  spinner_->setLoopCount(-1);
  connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    spin_ = v.toDouble();
    if (model_.phase.value().kind == Kind::preparing) update();
  });
}

CountdownCardView::~CountdownCardView() = default;

void CountdownCardView::followRing() {
  const double target = model_.ringProgress.value();
  if (ringAnimation_) ringAnimation_->stop();
  if (model_.ringSeconds <= 0) {
    ring_ = target;
    update();
    return;
  }
  ringAnimation_ = new QVariantAnimation(this);
  ringAnimation_->setStartValue(ring_);
  ringAnimation_->setEndValue(target);
  ringAnimation_->setDuration(static_cast<int>(model_.ringSeconds * 1000));
  connect(ringAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    ring_ = v.toDouble();
    update();
  });
  ringAnimation_->start(QAbstractAnimation::DeleteWhenStopped);
}

double CountdownCardView::bodyHeight(int width) const {
  const auto phase = model_.phase.value();
  const double inner = width - 2 * padSide;
  const auto caption = countdown::captionText(model_);
  const double title = 18 + (caption ? 2 + textHeight(design::sizedFont(font(), 12, QFont::Normal),
                                                      QString::fromStdString(*caption), inner)
                                     : 0);
  switch (phase.kind) {
    case Kind::counting:
      return ringSide + gap + title + gap + buttonHeight;
    case Kind::preparing:
      return 40 + gap + title + gap + buttonHeight;
    case Kind::failed: {
      const double textWidth = inner - 24 - 18 - 10;
      const double body =
          textHeight(design::sizedFont(font(), 12, QFont::Normal),
                     QString::fromStdString(countdown::failureBody(phase.message)), textWidth);
      return 24 + std::max(18.0, 17 + 2 + body) + gap + buttonHeight;
    }
  }
  return 0;
}

QSize CountdownCardView::sizeHint() const {
  const int width = static_cast<int>(countdown::cardWidth(model_.phase.value()));
  return {width, static_cast<int>(std::ceil(padTop + bodyHeight(width) + padBottom))};
}

std::vector<CountdownCardView::Button> CountdownCardView::buttons() const {
  const double y = height() - padBottom - buttonHeight;
  const double inner = width() - 2 * padSide;
  const double half = (inner - 8) / 2;
  switch (model_.phase.value().kind) {
    case Kind::counting:
      return {{{padSide, y, half, buttonHeight}, "Cancel", "Esc", false, model_.onCancel},
              {{padSide + half + 8, y, half, buttonHeight}, "Start now", "Enter", true,
               model_.onStartNow}};
    case Kind::preparing:
      return {{{padSide, y, inner, buttonHeight}, "Cancel", "Esc", false, model_.onCancel}};
    case Kind::failed:
      return {{{padSide, y, half, buttonHeight}, "Copy details", "", false, model_.onCopyDetails},
              {{padSide + half + 8, y, half, buttonHeight}, "Try again", "Enter", true,
               model_.onTryAgain}};
  }
  return {};
}

void CountdownCardView::paintEvent(QPaintEvent*) {
  const design::HUDPalette& hud = theme_.palette();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto phase = model_.phase.value();
  const double inner = width() - 2 * padSide;
  const bool still = reduceMotion_ && reduceMotion_();
  double y = padTop;

  auto titleBlock = [&](const QString& title) {
    p.setPen(design::toQColor(hud.fg));
    p.setFont(design::sizedFont(font(), 14, QFont::DemiBold));
    p.drawText(QRectF(padSide, y, inner, 18), Qt::AlignHCenter | Qt::AlignVCenter, title);
    y += 18;
    if (const auto caption = countdown::captionText(model_)) {
      const QFont small = design::sizedFont(font(), 12, QFont::Normal);
      const QString text = QString::fromStdString(*caption);
      const double h = textHeight(small, text, inner);
      p.setFont(small);
      p.setPen(design::toQColor(hud.muted));
      p.drawText(QRectF(padSide, y + 2, inner, h), Qt::AlignHCenter | Qt::TextWordWrap, text);
      y += 2 + h;
    }
  };

  if (phase.kind == Kind::counting) {
    const QRectF ring((width() - ringSide) / 2 + 3, y + 3, ringSide - 6, ringSide - 6);
    if (!still) {
      p.setPen(QPen(design::toQColor(hud.hair), 6, Qt::SolidLine, Qt::FlatCap));
      p.drawEllipse(ring);
      p.setPen(QPen(design::toQColor(hud.rec), 6, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(ring, 90 * 16, static_cast<int>(-ring_ * 360 * 16));
    }
    p.setPen(design::toQColor(hud.fg));
    p.setFont(design::sizedFont(font(), 52, QFont::DemiBold));
    p.drawText(QRectF((width() - ringSide) / 2, y, ringSide, ringSide), Qt::AlignCenter,
               QLocale().toString(model_.remaining.value()));
    y += ringSide + gap;
    titleBlock(QString::fromStdString(countdown::countingTitle(model_.remaining.value())));
  } else if (phase.kind == Kind::preparing) {
    const QRectF spinner((width() - 40) / 2 + 1.75, y + 1.75, 36.5, 36.5);
    QColor track = design::toQColor(hud.fg);
    track.setAlphaF(0.2F);
    p.setPen(QPen(track, 3.5));
    p.drawEllipse(spinner);
    p.setPen(QPen(design::toQColor(hud.fg), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(spinner, static_cast<int>(-(still ? 0 : spin_) * 16), 90 * 16);
    y += 40 + gap;
    titleBlock(countdown::startingTitle);
  } else {
    const QRectF note(padSide, y, inner, height() - padBottom - buttonHeight - gap - y);
    p.setPen(QPen(design::toQColor(hud.dangerLine), 1));
    p.setBrush(design::toQColor(hud.dangerBg));
    p.drawRoundedRect(note, 10, 10);
    const QRectF icon(note.x() + 12, note.y() + 13, 18, 18);
    p.setPen(QPen(design::toQColor(hud.danger), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(icon.adjusted(1, 1, -1, -1));
    p.drawLine(QPointF(icon.center().x(), icon.y() + 5), QPointF(icon.center().x(), icon.y() + 10));
    p.drawPoint(QPointF(icon.center().x(), icon.y() + 13));
    const double textX = icon.right() + 10;
    const double textWidth = note.right() - 12 - textX;
    p.setPen(design::toQColor(hud.fg));
    p.setFont(design::sizedFont(font(), 13, QFont::DemiBold));
    p.drawText(QRectF(textX, note.y() + 12, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter,
               countdown::failureTitle);
    p.setPen(design::toQColor(hud.fg2));
    p.setFont(design::sizedFont(font(), 12, QFont::Normal));
    p.drawText(QRectF(textX, note.y() + 12 + 19, textWidth, note.height()),
               Qt::AlignLeft | Qt::TextWordWrap,
               QString::fromStdString(countdown::failureBody(phase.message)));
  }

  for (const auto& b : buttons()) {
    p.setPen(b.primary ? Qt::NoPen : QPen(design::toQColor(hud.border), 1));
    p.setBrush(b.primary ? design::toQColor(hud.primary) : Qt::transparent);
    p.drawRoundedRect(b.rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(b.primary ? QColor(Qt::white) : design::toQColor(hud.fg));
    const QFont labelFont = design::sizedFont(font(), 13, QFont::Medium);
    p.setFont(labelFont);
    if (b.key.isEmpty()) {
      p.drawText(b.rect, Qt::AlignCenter, b.label);
      continue;
    }
    // The key's name is smaller than the label: "Start now  Enter" at one
    // size would fill the half-width button to its edges.
    const QFont keyFont = design::sizedFont(font(), 11, QFont::Normal);
    constexpr double keyGap = 6;
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(b.label);
    const double keyWidth = QFontMetricsF(keyFont).horizontalAdvance(b.key);
    const double left = b.rect.center().x() - (labelWidth + keyGap + keyWidth) / 2;
    p.drawText(QRectF(left, b.rect.y(), labelWidth + 1, b.rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter, b.label);
    p.setFont(keyFont);
    p.drawText(QRectF(left + labelWidth + keyGap, b.rect.y(), keyWidth + 1, b.rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter, b.key);
  }
}

void CountdownCardView::mousePressEvent(QMouseEvent* event) {
  for (const auto& b : buttons()) {
    if (b.rect.contains(event->position()) && b.action) {
      b.action();
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

void CountdownCardView::keyPressEvent(QKeyEvent* event) {
  std::optional<countdown::CardKey> key;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    key = countdown::CardKey::returnKey;
  } else if (event->key() == Qt::Key_Escape) {
    key = countdown::CardKey::escape;
  }
  if (key) {
    if (auto action = countdown::keyAction(model_, *key)) action();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CountdownCardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!(reduceMotion_ && reduceMotion_())) spinner_->start();
  setFocus(Qt::OtherFocusReason);
}

CountdownController::CardFactory countdownCardWindows(design::PanelEnvironment& panels,
                                                      std::function<bool()> reduceMotion) {
  return [&panels, reduceMotion](const design::DSHUDPanel::WindowSettings& settings,
                                 CountdownModel& model) {
    auto window = design::QtPanelWindow::create(
        settings, new CountdownCardView(model, panels.theme(), reduceMotion), panels);
    if (auto* widget = window->widget()) widget->setWindowTitle("countdown-card");
    return window;
  };
}

namespace {

class OutlineWidget final : public QWidget {
 public:
  OutlineWidget(design::HUDTheme& theme, double radius) : theme_(theme), radius_(radius) {
    // Not managed, like the area scrim: a window manager's frame would take
    // the clicks the outline lets through.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                   Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
  }

 protected:
  // Only the ring belongs to the window: without a compositor a translucent
  // inside would be drawn black over what is being recorded.
  void resizeEvent(QResizeEvent*) override {
    constexpr int kBand = 4;
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kBand, kBand, -kBand, -kBand))));
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(design::toQColor(theme_.palette().primary), 3));
    p.setBrush(Qt::NoBrush);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (radius_ > 0) {
      p.drawRoundedRect(r, radius_, radius_);
    } else {
      p.drawRect(r);
    }
  }

 private:
  design::HUDTheme& theme_;
  double radius_;
};

// A window that only shows where it is told; no content to fit.
class QtOutlineWindow final : public design::PanelWindow {
 public:
  QtOutlineWindow(design::PanelEnvironment& panels,
                  const CountdownController::OutlineSettings& settings)
      : captureExclusion_(panels.captureExclusion()),
        widget_(panels.theme(), settings.cornerRadius) {
    setFrame(settings.frame);
    widget_.winId();
    design::x11::makeSticky(widget_);
    captureExclusion_.add(static_cast<std::uint32_t>(widget_.winId()));
    design::QtPanelWindow::joinStacking(widget_, design::DSHUDPanel::statusBarLevel);
  }
  ~QtOutlineWindow() override {
    captureExclusion_.remove(static_cast<std::uint32_t>(widget_.winId()));
  }

  BottomLeftOriginRect frame() const override { return frame_; }
  void setFrame(const BottomLeftOriginRect& frame) override {
    frame_ = frame;
    const Rect r = flipped(frame, design::QtPanelWindow::firstScreenHeight());
    widget_.setGeometry(QRect(static_cast<int>(std::lround(r.x)),
                              static_cast<int>(std::lround(r.y)),
                              static_cast<int>(std::lround(r.width)),
                              static_cast<int>(std::lround(r.height))));
  }
  double alpha() const override { return alpha_; }
  void setAlpha(double alpha) override {
    alpha_ = alpha;
    widget_.setWindowOpacity(alpha);
  }
  void animate(const Animation& animation) override {
    if (animation.alpha) setAlpha(*animation.alpha);
    if (animation.frame) setFrame(*animation.frame);
  }
  void orderFront(bool) override { design::QtPanelWindow::orderJoinedFront(widget_); }
  void orderOut() override { widget_.hide(); }
  bool isVisible() const override { return widget_.isVisible(); }
  std::optional<Size> fittingSize() const override { return std::nullopt; }
  void invalidateShadow() override {}
  void setContentLayoutHandler(std::function<void()>) override {}
  void setAllowsKey(bool) override {}

 private:
  design::CaptureExclusion& captureExclusion_;
  OutlineWidget widget_;
  BottomLeftOriginRect frame_;
  double alpha_ = 1;
};

}  // namespace

CountdownController::OutlineFactory qtOutlineWindows(design::PanelEnvironment& panels) {
  return [&panels](const CountdownController::OutlineSettings& settings) {
    return std::make_shared<QtOutlineWindow>(panels, settings);
  };
}

}  // namespace quendix::hud
