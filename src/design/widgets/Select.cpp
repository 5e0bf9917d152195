#include "design/widgets/Select.h"

#include <QAction>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include "design/HUDIcon.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {
constexpr double kHeight = 30;
constexpr double kLeadingInset = 10;
constexpr double kTrailingInset = 8;
constexpr double kRadius = 8;
constexpr double kSpacing = 6;
constexpr double kChevron = 14;
constexpr int kMenuGap = 6;
constexpr double kDisabledOpacity = 0.4;
}  // namespace

HUDSelect::HUDSelect(const QString& label, std::function<void(int)> onPick, QWidget* parent)
    : QAbstractButton(parent), onPick_(std::move(onPick)) {
  speaksValue(this);
  setAccessibleName(label);
  setSpokenHint(this, QStringLiteral("Opens a menu"));
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFont(designFont(13, Theme::FontWeight::regular));
  connect(this, &QAbstractButton::clicked, this, [this] { popUp(); });
}

void HUDSelect::setOptions(QStringList titles) {
  titles_ = std::move(titles);
}

void HUDSelect::setCurrent(const QString& title, std::optional<int> index) {
  currentTitle_ = title;
  currentIndex_ = index;
  setText(title);
  setSpokenValue(this, title);
  update();
}

void HUDSelect::setHUDPalette(const HUDPalette& palette) {
  palette_ = palette;
  update();
}

void HUDSelect::setMenuObserver(std::function<void(QMenu&)> observer) {
  menuObserver_ = std::move(observer);
}

QSize HUDSelect::sizeHint() const {
  const double text = QFontMetricsF(font()).horizontalAdvance(currentTitle_);
  return {static_cast<int>(std::ceil(kLeadingInset + text + kSpacing + kChevron + kTrailingInset)),
          static_cast<int>(kHeight)};
}

void HUDSelect::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDSelect::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDSelect::popUp() {
  // Captured now: queued work may change the options while the menu is open.
  const QStringList titles = titles_;
  const std::optional<int> selected = currentIndex_;
  QMenu menu(this);
  menu.setFont(designFont(13, Theme::FontWeight::regular));
  menu.setMinimumWidth(width());
  std::optional<int> picked;
  for (int i = 0; i < titles.size(); ++i) {
    QAction* action = menu.addAction(titles[i]);
    action->setCheckable(true);
    action->setChecked(selected && *selected == i);
    QObject::connect(action, &QAction::triggered, &menu, [&picked, i] { picked = i; });
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QPoint at = mapToGlobal(QPoint(0, height() + kMenuGap));
  if (rtl)
    at = mapToGlobal(QPoint(width(), height() + kMenuGap)) - QPoint(menu.sizeHint().width(), 0);
  if (menuObserver_) {
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this, &menu] { menuObserver_(menu); });
  }
  menu.exec(at);
  if (picked && *picked >= 0 && *picked < titles.size() && onPick_) onPick_(*picked);
}

void HUDSelect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  const QRectF outline(rect());
  const bool shaded = isEnabled() && (hovered_ || isDown());
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(shaded ? palette_.hover : palette_.control));
  painter.drawPath(roundedRectPath(outline, kRadius));
  strokeInside(painter, outline, kRadius, 1, toQColor(palette_.cborder));

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double chevronX = rtl ? kTrailingInset : outline.width() - kTrailingInset - kChevron;
  paintGlyph(painter, HUDIcon::chevronDown,
             QRectF(chevronX, outline.center().y() - kChevron / 2, kChevron, kChevron), 2,
             toQColor(palette_.muted));
  const double textWidth = outline.width() - kLeadingInset - kTrailingInset - kSpacing - kChevron;
  const double textX = rtl ? kTrailingInset + kChevron + kSpacing : kLeadingInset;
  const QString shown =
      QFontMetricsF(font()).elidedText(currentTitle_, Qt::ElideRight, std::max(0.0, textWidth));
  painter.setPen(toQColor(palette_.fg));
  painter.setFont(font());
  painter.drawText(QRectF(textX, 0, std::max(0.0, textWidth), outline.height()),
                   (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
}

}  // namespace quendix::design
