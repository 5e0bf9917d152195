#include "design/widgets/ButtonRow.h"

#include <QStyle>
#include <algorithm>
#include <cmath>
#include <optional>

#include "design/ButtonRow.h"

namespace quendix::design {
namespace {

double heightOf(const QLayoutItem* item, double width) {
  if (item->hasHeightForWidth()) return item->heightForWidth(static_cast<int>(std::lround(width)));
  return item->sizeHint().height();
}

int ceilToInt(double v) {
  return static_cast<int>(std::ceil(v));
}

}  // namespace

HUDEqualButtonsLayout::HUDEqualButtonsLayout(double spacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing) {}

HUDEqualButtonsLayout::~HUDEqualButtonsLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void HUDEqualButtonsLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  invalidate();
}

int HUDEqualButtonsLayout::count() const {
  return static_cast<int>(items_.size());
}

QLayoutItem* HUDEqualButtonsLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* HUDEqualButtonsLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

std::vector<double> HUDEqualButtonsLayout::idealWidths() const {
  std::vector<double> widths;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) widths.push_back(item->sizeHint().width());
  return widths;
}

std::vector<double> HUDEqualButtonsLayout::heightsAt(double width) const {
  std::vector<double> heights;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) heights.push_back(heightOf(item, width));
  return heights;
}

double HUDEqualButtonsLayout::rowHeight(std::optional<double> proposedWidth) const {
  const std::vector<double> widths = idealWidths();
  const EqualButtonsRowMeasure m = measureEqualButtonsRow(proposedWidth, widths, spacing_);
  return equalButtonsRowHeight(m.fits, heightsAt(equalButtonsRowWidth(proposedWidth, m)), spacing_);
}

QSize HUDEqualButtonsLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  const double natural = measureEqualButtonsRow(std::nullopt, idealWidths(), spacing_).naturalWidth;
  return QSize(ceilToInt(natural), ceilToInt(rowHeight(std::nullopt))) +
         QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize HUDEqualButtonsLayout::minimumSize() const {
  // Stacked, the row is as narrow as its widest button allows.
  int widest = 0;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) widest = std::max(widest, item->minimumSize().width());
  const QMargins m = contentsMargins();
  return QSize(widest + m.left() + m.right(), heightForWidth(widest + m.left() + m.right()));
}

int HUDEqualButtonsLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const double inner = std::max(0, width - m.left() - m.right());
  return ceilToInt(rowHeight(inner)) + m.top() + m.bottom();
}

bool HUDEqualButtonsLayout::fitsAt(int width) const {
  const QMargins m = contentsMargins();
  return measureEqualButtonsRow(std::max(0, width - m.left() - m.right()), idealWidths(), spacing_)
      .fits;
}

void HUDEqualButtonsLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect area = contentsRect();
  const Rect bounds{static_cast<double>(area.x()), static_cast<double>(area.y()),
                    static_cast<double>(area.width()), static_cast<double>(area.height())};
  const std::vector<double> widths = idealWidths();
  const bool fits = measureEqualButtonsRow(bounds.width, widths, spacing_).fits;
  const std::vector<double> heights = fits ? std::vector<double>{} : heightsAt(bounds.width);
  const std::vector<Rect> slots = equalButtonsRowSlots(bounds, widths, heights, spacing_);
  const Qt::LayoutDirection direction =
      parentWidget() != nullptr ? parentWidget()->layoutDirection() : Qt::LeftToRight;

  std::size_t i = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const Rect& slot = slots[i++];
    const int left = static_cast<int>(std::lround(slot.x));
    const int right = static_cast<int>(std::lround(slot.x + slot.width));
    const QRect slotRect(left, static_cast<int>(std::lround(slot.y)), right - left,
                         static_cast<int>(std::lround(slot.height)));
    const bool fills = (item->expandingDirections() & Qt::Horizontal) != 0;
    const int w = fills ? slotRect.width() : std::min(item->sizeHint().width(), slotRect.width());
    const int h = std::min(static_cast<int>(heightOf(item, w)), slotRect.height());
    const QRect placed(slotRect.x(), slotRect.y() + (slotRect.height() - h) / 2, w, h);
    item->setGeometry(QStyle::visualRect(direction, area, placed));
  }
}

HUDButtonRow::HUDButtonRow(double spacing, QWidget* parent)
    : QWidget(parent), layout_(new HUDEqualButtonsLayout(spacing, this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HUDButtonRow::addButton(QWidget* button) {
  layout_->addWidget(button);
}

}  // namespace quendix::design
