#include "design/widgets/Toasts.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "design/widgets/Buttons.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"

namespace quendix::design {
namespace {

// What the shadow (blur 12, 8 down) covers around a card.
constexpr int kShadowSide = 12;
constexpr int kShadowTop = 4;
constexpr int kShadowBottom = 20;
constexpr int kEdgeInset = 16;
constexpr int kGap = 8;
constexpr int kFadeMilliseconds = 200;
constexpr int kCloseShrink = 6;

QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

// A toast's text in a colour token, laid out at the width the card gives
// it: it wraps between words, and inside a word (a path, a link) longer
// than the line, and the card grows to hold every line.
class ToastText final : public HUDText {
 public:
  ToastText(const QString& text, Theme::FontWeight weight, Theme::ColorToken color, QWidget* parent)
      : HUDText(text, designFont(13, weight), 0, parent), color_(color) {}

 protected:
  QColor defaultTextColor() const override { return tokenColor(color_, this); }

 private:
  Theme::ColorToken color_;
};

class KindIcon final : public QWidget {
 public:
  KindIcon(ToastKind kind, QWidget* parent) : QWidget(parent), kind_(kind) { setFixedSize(16, 17); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF box(0, 1, 16, 16);
    const QColor card = tokenColor(Theme::ColorToken::popover, this);
    switch (kind_) {
      case ToastKind::neutral:
        break;
      case ToastKind::success:
        paintSymbol(painter, DSSymbol::checkmarkCircle, box,
                    tokenColor(Theme::ColorToken::success, this), true, card);
        break;
      case ToastKind::info:
        paintSymbol(painter, DSSymbol::infoCircle, box, tokenColor(Theme::ColorToken::info, this),
                    true, card);
        break;
      case ToastKind::warning:
        paintSymbol(painter, DSSymbol::exclamationTriangle, box,
                    tokenColor(Theme::ColorToken::warning, this), true, card);
        break;
      case ToastKind::error:
        paintSymbol(painter, DSSymbol::xmarkOctagon, box,
                    tokenColor(Theme::ColorToken::destructiveText, this), true, card);
        break;
      case ToastKind::loading:
        paintSpinner(painter, box, 2, tokenColor(Theme::ColorToken::mutedForeground, this));
        break;
    }
  }
  void showEvent(QShowEvent*) override {
    if (kind_ == ToastKind::loading) FrameTicker::add(this);
  }
  void hideEvent(QHideEvent*) override { FrameTicker::remove(this); }

 private:
  ToastKind kind_;
};

}  // namespace

ToastView::ToastView(const Toast& toast, std::function<void()> onAction,
                     std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), id_(toast.id) {
  setAttribute(Qt::WA_Hover);
  setFixedWidth(kCardWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  row->setAlignment(Qt::AlignTop);
  row->addWidget(new KindIcon(toast.kind, this), 0, Qt::AlignTop);

  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  column->addWidget(new ToastText(QString::fromStdString(toast.title), Theme::FontWeight::medium,
                                  Theme::ColorToken::foreground, this));
  if (toast.message)
    column->addWidget(new ToastText(QString::fromStdString(*toast.message),
                                    Theme::FontWeight::regular, Theme::ColorToken::mutedForeground,
                                    this));
  row->addLayout(column, 1);
  row->addSpacing(8);
  if (toast.actionTitle && toast.action) {
    action_ = new DSButton(QString::fromStdString(*toast.actionTitle),
                           {.variant = ButtonVariant::outline, .size = Theme::ControlSize::sm},
                           std::move(onAction), this);
    row->addWidget(action_, 0, Qt::AlignTop);
  }
  if (onDismiss) {
    close_ = DSButton::iconButton(HUDIcon::close, QStringLiteral("Dismiss"), ButtonVariant::ghost,
                                  Theme::ControlSize::sm, std::move(onDismiss), this);
    // Its place in the row is 6 px shorter at top and bottom, so it does
    // not make the row taller; the button is centred over that place.
    const QSize size = close_->sizeHint();
    closePlace_ = new QSpacerItem(size.width(), size.height() - 2 * kCloseShrink,
                                  QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addSpacerItem(closePlace_);
  }
  // As tall as its text needs at the card's own width, never a height
  // guessed from a narrower one.
  setFixedHeight(row->hasHeightForWidth() ? row->heightForWidth(kCardWidth)
                                          : row->sizeHint().height());
}

void ToastView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (close_ == nullptr) return;
  layout()->activate();
  const QRect place = closePlace_->geometry();
  close_->setGeometry(QRect(QPoint(place.x(), place.y() - kCloseShrink), close_->sizeHint()));
}

void ToastView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(tokenColor(Theme::ColorToken::popover, this));
  painter.drawPath(roundedRectPath(card, 8));
  strokeInside(painter, card, 8, 1, tokenColor(Theme::ColorToken::input, this));
}

void ToastView::enterEvent(QEnterEvent* event) {
  if (onEnter) onEnter();
  QWidget::enterEvent(event);
}

void ToastView::leaveEvent(QEvent* event) {
  if (onLeave) onLeave();
  QWidget::leaveEvent(event);
}

ToastStack::ToastStack(ToastCenter& center, QWidget* parent, Edge edge)
    : QWidget(parent), center_(center), edge_(edge) {
  setAttribute(Qt::WA_NoSystemBackground);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(kEdgeInset, kEdgeInset, kEdgeInset, kEdgeInset);
  column_->setSpacing(kGap);
  column_->setAlignment(Qt::AlignHCenter | (edge == Edge::top ? Qt::AlignTop : Qt::AlignBottom));
  // The stretch stands on the far side of the cards from their edge.
  stretch_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
  column_->addItem(stretch_);
  parent->installEventFilter(this);
  subscription_ = center_.subscribe([this] { sync(); });
  sync();
  fitParent();
}

std::vector<ToastView*> ToastStack::views() const {
  std::vector<ToastView*> out;
  for (const auto& toast : center_.toasts())
    if (auto it = views_.find(toast.id); it != views_.end()) out.push_back(it->second);
  return out;
}

bool ToastStack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitParent();
  return QWidget::eventFilter(watched, event);
}

void ToastStack::fitParent() {
  setGeometry(parentWidget()->rect());
  raise();
  updateMask();
}

void ToastStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateMask();
}

QRect ToastStack::shadowRect(const QWidget* card) {
  return card->geometry().adjusted(-kShadowSide, -kShadowTop, kShadowSide, kShadowBottom);
}

void ToastStack::updateMask() {
  // Only the cards and their shadows take the pointer; the window's content
  // around them stays clickable.
  column_->activate();
  QRegion region;
  for (const auto& [id, view] : views_) region += shadowRect(view);
  std::erase_if(leaving_, [](const QPointer<ToastView>& v) { return v.isNull() || v->isHidden(); });
  for (const auto& view : leaving_) region += shadowRect(view);
  setVisible(!region.isEmpty());
  if (!region.isEmpty()) setMask(region);
  update();
  if (onPointerRegionChange) onPointerRegionChange();
}

QRegion ToastStack::pointerRegion() const {
  return isVisibleTo(parentWidget()) ? mask().translated(pos()) : QRegion();
}

void ToastStack::paintEvent(QPaintEvent*) {
  // Each card's shadow: black at 0.1 in all, spread over growing outlines
  // 8 px down (a widget holds one graphics effect, kept for the fade).
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  constexpr int kLayers = 6;
  painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.1 / kLayers)));
  for (const auto& [id, view] : views_) {
    const QRectF card = QRectF(view->geometry()).translated(0, 8);
    for (int i = kLayers; i >= 1; --i) {
      const double grow = 2.0 * i;
      painter.drawPath(roundedRectPath(card.adjusted(-grow, -grow, grow, grow), 8 + grow));
    }
  }
}

void ToastStack::sync() {
  const auto& toasts = center_.toasts();
  for (auto it = views_.begin(); it != views_.end();) {
    const bool kept = std::any_of(toasts.begin(), toasts.end(),
                                  [&](const Toast& t) { return t.id == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    ToastView* view = it->second;
    it = views_.erase(it);
    column_->removeWidget(view);
    if (reduceMotion_) {
      view->hide();
      view->deleteLater();
      continue;
    }
    // Out of the layout, where it stood, while it fades.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving_.emplace_back(view);
    auto* fade = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", view);
    animation->setDuration(kFadeMilliseconds);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(easeOut());
    QPointer<ToastStack> self(this);
    QObject::connect(animation, &QPropertyAnimation::finished, view, [self, view] {
      view->hide();
      view->deleteLater();
      if (self) self->updateMask();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }
  for (const auto& toast : toasts) {
    if (views_.count(toast.id)) continue;
    const ToastId id = toast.id;
    // The closures run from the card's buttons: hop out of the click before
    // the card that holds them goes.
    QPointer<ToastStack> self(this);
    auto* view = new ToastView(
        toast,
        [self, id] {
          if (self) self->center_.performAction(id);
        },
        [self, id] {
          if (self) self->center_.dismiss(id);
        },
        this);
    view->onEnter = [self, id] {
      if (self) self->center_.pauseDismiss(id);
    };
    view->onLeave = [self, id] {
      if (self) self->center_.resumeDismiss(id);
    };
    views_[id] = view;
    if (!reduceMotion_) {
      auto* fade = new QGraphicsOpacityEffect(view);
      fade->setOpacity(0);
      view->setGraphicsEffect(fade);
      auto* animation = new QPropertyAnimation(fade, "opacity", view);
      animation->setDuration(kFadeMilliseconds);
      animation->setStartValue(0.0);
      animation->setEndValue(1.0);
      animation->setEasingCurve(easeOut());
      QObject::connect(animation, &QPropertyAnimation::finished, view,
                       [view] { view->setGraphicsEffect(nullptr); });
      animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }
  // Oldest on top, in list order.
  for (const auto& toast : toasts) {
    ToastView* view = views_[toast.id];
    column_->removeWidget(view);
    column_->addWidget(view, 0, Qt::AlignHCenter);
    view->show();
  }
  if (edge_ == Edge::top) {
    column_->removeItem(stretch_);
    column_->addItem(stretch_);
  }
  updateMask();
}

}  // namespace quendix::design
