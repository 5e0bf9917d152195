#include "design/widgets/SegmentedControl.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

// One chip. Checked while selected; a click never unchecks it, the
// selection belongs to the control's owner.
class Chip final : public QAbstractButton {
 public:
  Chip(const QString& title, int width, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(width, static_cast<int>(kSegmentChipHeight));
  }

 protected:
  void nextCheckState() override {}
  bool hitButton(const QPoint& pos) const override {
    return roundedRectPath(QRectF(rect()), kSegmentChipRadius).contains(QPointF(pos));
  }
  void showEvent(QShowEvent* event) override {
    QAbstractButton::showEvent(event);
    if (ring_ == nullptr && parentWidget()) ring_ = FocusRing::hud(this, kSegmentChipRadius);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SegmentChipLook look = segmentChipLook(hudPaletteOf(this), isChecked());
    const QRectF plate(rect());
    if (look.plate) {
      // A one-pixel shadow below the raised chip; the chip sits 2 inside the
      // tray, so it stays within the control.
      painter.setPen(Qt::NoPen);
      painter.setBrush(toQColor(Color::black(static_cast<float>(look.shadowOpacity))));
      painter.drawPath(roundedRectPath(plate.translated(0, 1), kSegmentChipRadius));
      painter.setBrush(toQColor(*look.plate));
      painter.drawPath(roundedRectPath(plate, kSegmentChipRadius));
    }
    if (look.border) strokeInside(painter, plate, kSegmentChipRadius, 1, toQColor(*look.border));
    painter.setFont(HUDFont::captionMedium());
    painter.setPen(toQColor(look.title));
    painter.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  FocusRing* ring_ = nullptr;
};

}  // namespace

HUDSegmentedControl::HUDSegmentedControl(const QString& label, const QStringList& titles,
                                         std::optional<int> selected,
                                         std::optional<double> chipWidth,
                                         std::function<void(int)> onPick, QWidget* parent)
    : QWidget(parent), onPick_(std::move(onPick)) {
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  const QFontMetricsF metrics(HUDFont::captionMedium());
  std::vector<double> widths;
  for (const QString& title : titles)
    widths.push_back(std::ceil(segmentChipWidth(metrics.horizontalAdvance(title), chipWidth)));
  const Size tray = segmentedTraySize(widths);
  traySize_ = QSize(static_cast<int>(std::ceil(tray.width)), static_cast<int>(tray.height));
  setFixedSize(traySize_);
  double x = kSegmentTrayPadding;
  for (int i = 0; i < titles.size(); ++i) {
    auto* chip = new Chip(titles[i], static_cast<int>(widths[static_cast<std::size_t>(i)]), this);
    chip->move(static_cast<int>(x), static_cast<int>(kSegmentTrayPadding));
    x += widths[static_cast<std::size_t>(i)] + kSegmentSpacing;
    connect(chip, &QAbstractButton::clicked, this, [this, i] {
      setSelectedIndex(i);
      if (onPick_) onPick_(i);
    });
    chips_.push_back(chip);
  }
  setSelectedIndex(selected);
}

void HUDSegmentedControl::setSelectedIndex(std::optional<int> index) {
  selected_ = index;
  for (std::size_t i = 0; i < chips_.size(); ++i)
    chips_[i]->setChecked(index && *index == static_cast<int>(i));
}

QSize HUDSegmentedControl::sizeHint() const {
  return traySize_;
}

void HUDSegmentedControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(hudPaletteOf(this).segGroup));
  painter.drawPath(roundedRectPath(QRectF(rect()), kSegmentTrayRadius));
}

}  // namespace quendix::design
