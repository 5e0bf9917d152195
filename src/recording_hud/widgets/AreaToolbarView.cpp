#include "recording_hud/widgets/AreaToolbarView.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "design/HUDButtonStyle.h"
#include "design/HUDContrast.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix::hud {

namespace {

double advance(const QFont& font, const QString& text) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace

namespace toolbar_widgets {

// One size preset: its size in a rounded plate, raised when it matches the
// selection, dimmed and disabled when it does not fit the display.
class PresetButton final : public QAbstractButton {
 public:
  static constexpr double kHeight = 26;
  static constexpr double kRadius = 7;
  static constexpr double kPadding = 9;

  PresetButton(const QString& label, std::function<void()> action, QWidget* parent)
      : QAbstractButton(parent) {
    design::speaksValue(this);
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, std::move(action));
  }

  void setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    design::setSpokenSelected(this, selected);
    update();
  }
  bool selected() const { return selected_; }

  QSize sizeHint() const override {
    return {static_cast<int>(advance(labelFont(), text()) + 2 * kPadding),
            static_cast<int>(kHeight)};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void showEvent(QShowEvent* event) override {
    QAbstractButton::showEvent(event);
    if (!ring_ && parentWidget()) ring_ = design::FocusRing::hud(this, kRadius);
  }
  bool hitButton(const QPoint& pos) const override {
    return design::roundedRectPath(QRectF(rect()), kRadius).contains(QPointF(pos));
  }
  void paintEvent(QPaintEvent*) override {
    const design::HUDPalette& hud = design::hudPaletteOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF plate(rect());
    if (selected_) {
      // The lift: black at 0.08, 1 down, softened by a pixel.
      QColor shadow(0, 0, 0, static_cast<int>(255 * 0.08));
      p.setPen(Qt::NoPen);
      p.setBrush(shadow);
      p.drawPath(design::roundedRectPath(plate.translated(0, 1), kRadius));
      p.setBrush(design::toQColor(hud.segOn));
      p.drawPath(design::roundedRectPath(plate, kRadius));
      design::strokeInside(p, plate, kRadius, 1, design::toQColor(hud.cborder));
    }
    p.setPen(design::toQColor(selected_ ? hud.fg : hud.muted));
    p.setFont(labelFont());
    p.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  static QFont labelFont() { return design::designFont(12, design::Theme::FontWeight::medium); }

  bool selected_ = false;
  design::FocusRing* ring_ = nullptr;
};

// The presets' rounded well.
class PresetGroup final : public QWidget {
 public:
  explicit PresetGroup(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(design::toQColor(design::hudPaletteOf(this).segGroup));
    p.drawPath(design::roundedRectPath(QRectF(rect()), 9));
  }
};

}  // namespace toolbar_widgets

namespace {

design::HUDButtonStyle toolbarButtonStyle(design::HUDButtonStyle::Kind kind) {
  return {kind, 30, 12, 12, 8, 13, design::Theme::FontWeight::medium, 6, false, 0.4};
}

}  // namespace

AreaToolbarView::AreaToolbarView(AreaToolbarModel& model, design::HUDTheme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  // The buttons are 30 high, centred in the bar's 44.
  row->setContentsMargins(10, 7, 6, 7);
  row->setSpacing(6);
  row->setSizeConstraint(QLayout::SetFixedSize);

  group_ = new toolbar_widgets::PresetGroup(this);
  group_->setAccessibleName(QStringLiteral("Size presets"));
  auto* groupRow = new QHBoxLayout(group_);
  groupRow->setContentsMargins(2, 2, 2, 2);
  groupRow->setSpacing(2);
  for (const AreaPreset preset : allAreaPresets) {
    const Size s = presetSize(preset);
    auto* button = new toolbar_widgets::PresetButton(
        QString::fromStdString(sizeText(s.width, s.height)),
        [this, preset] { model_.onPreset(preset); }, group_);
    groupRow->addWidget(button, 0, Qt::AlignVCenter);
    presets_.push_back(button);
  }
  row->addWidget(group_, 0, Qt::AlignVCenter);
  row->addWidget(new design::HUDVDivider(18, 4, 4, this), 0, Qt::AlignVCenter);

  cancel_ = new design::HUDButton(
      QStringLiteral("Cancel"), toolbarButtonStyle(design::HUDButtonStyle::Kind::ghost),
      [this] { model_.onCancel(); }, this);
  cancel_->setKeyCap(design::HUDButton::KeyCap{QStringLiteral("Esc"), false});
  row->addWidget(cancel_, 0, Qt::AlignVCenter);
  start_ = new design::HUDButton(
      QStringLiteral("Start recording"), toolbarButtonStyle(design::HUDButtonStyle::Kind::primary),
      [this] { model_.onStart(); }, this);
  start_->setKeyCap(design::HUDButton::KeyCap{QStringLiteral("Enter"), true});
  row->addWidget(start_, 0, Qt::AlignVCenter);

  subscriptions_.push_back(model_.size.subscribeToChanges([this](const Size&) { refresh(); }));
  subscriptions_.push_back(
      model_.screenSize.subscribeToChanges([this](const Size&) { refresh(); }));
  subscriptions_.push_back(theme_.subscribe(
      [this](const design::HUDPalette& palette) { design::setHUDPalette(this, palette); }));
  design::setHUDPalette(this, theme_.palette());
  refresh();
}

void AreaToolbarView::refresh() {
  for (std::size_t i = 0; i < presets_.size(); ++i) {
    presets_[i]->setEnabled(toolbar::fits(allAreaPresets[i], model_.screenSize.value()));
    presets_[i]->setSelected(toolbar::isSelected(allAreaPresets[i], model_.size.value()));
  }
  setAccessibleName(QString::fromStdString(toolbar::accessibilityLabel(model_.size.value())));
}

std::vector<AreaToolbarView::Item> AreaToolbarView::items() const {
  std::vector<Item> all;
  const auto add = [&](QAbstractButton* button, bool selected) {
    const QRect r(button->mapTo(this, QPoint(0, 0)), button->size());
    all.push_back({QRectF(r), button->text(), button->isEnabled(), selected, button});
  };
  for (auto* preset : presets_) add(preset, preset->selected());
  add(cancel_, false);
  add(start_, false);
  return all;
}

QSize AreaToolbarView::sizeHint() const {
  return layout()->sizeHint();
}

void AreaToolbarView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel_->click();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    start_->click();
  } else {
    QWidget::keyPressEvent(event);
  }
}

AreaHintView::AreaHintView(design::HUDTheme& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize AreaHintView::sizeHint() const {
  const QFont f = design::sizedFont(font(), 12, QFont::Normal);
  const QFontMetricsF metrics(f);
  return {static_cast<int>(advance(f, toolbar::hintText) + 20),
          static_cast<int>(std::ceil(metrics.height() + 12))};
}

void AreaHintView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(design::toQColor(theme_.palette().muted));
  p.setFont(design::sizedFont(font(), 12, QFont::Normal));
  p.drawText(rect(), Qt::AlignCenter, toolbar::hintText);
}

AreaSelectorController::ToolbarFactory areaToolbarWindows(design::PanelEnvironment& panels) {
  return [&panels](const design::DSHUDPanel::WindowSettings& settings, AreaToolbarModel& model) {
    return design::QtPanelWindow::create(settings, new AreaToolbarView(model, panels.theme()),
                                         panels);
  };
}

design::DSHUDPanel::WindowFactory areaHintWindows(design::PanelEnvironment& panels) {
  return [&panels](const design::DSHUDPanel::WindowSettings& settings) {
    auto window = design::QtPanelWindow::create(settings, new AreaHintView(panels.theme()), panels);
    if (QWidget* widget = window->widget(); widget && widget->windowHandle()) {
      widget->windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
    }
    return window;
  };
}

}  // namespace quendix::hud
