#include "recording_hud/widgets/AreaToolbarView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "design/HUDContrast.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Painting.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix::hud {

namespace {

constexpr double barHeight = 44;

double advance(const QFont& font, const QString& text) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace

AreaToolbarView::AreaToolbarView(AreaToolbarModel& model, design::HUDTheme& theme,
                                 QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  subscriptions_.push_back(model_.size.subscribeToChanges([this](const Size&) { update(); }));
  subscriptions_.push_back(
      model_.screenSize.subscribeToChanges([this](const Size&) { update(); }));
  subscriptions_.push_back(theme_.subscribe([this](const design::HUDPalette&) { update(); }));
}

std::vector<AreaToolbarView::Item> AreaToolbarView::items() const {
  std::vector<Item> all;
  const QFont presetFont = design::sizedFont(font(), 12, QFont::Medium);
  const QFont buttonFont = design::sizedFont(font(), 13, QFont::Medium);
  double x = 10 + 2;
  const double presetY = (barHeight - 26) / 2;
  for (const AreaPreset preset : allAreaPresets) {
    const Size s = presetSize(preset);
    const QString label = QString::fromStdString(sizeText(s.width, s.height));
    const double w = advance(presetFont, label) + 18;
    all.push_back({{x, presetY, w, 26},
                   label,
                   toolbar::fits(preset, model_.screenSize.value()),
                   toolbar::isSelected(preset, model_.size.value()),
                   [this, preset] { model_.onPreset(preset); }});
    x += w + 2;
  }
  x += 2 + 6 + 4 + 1 + 4 + 6;  // group padding, the divider and its spacing
  const double buttonY = (barHeight - 30) / 2;
  const QString cancel = "Cancel  Esc";
  const double cw = advance(buttonFont, cancel) + 24;
  all.push_back({{x, buttonY, cw, 30}, cancel, true, false, [this] { model_.onCancel(); }});
  x += cw + 6;
  const QString start = "Start recording  Enter";
  const double sw = advance(buttonFont, start) + 24;
  all.push_back({{x, buttonY, sw, 30}, start, true, false, [this] { model_.onStart(); }});
  return all;
}

QSize AreaToolbarView::sizeHint() const {
  const auto all = items();
  return {static_cast<int>(std::ceil(all.back().rect.right() + 6)), static_cast<int>(barHeight)};
}

void AreaToolbarView::paintEvent(QPaintEvent*) {
  const design::HUDPalette& hud = theme_.palette();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto all = items();
  const QRectF group(10, (barHeight - 30) / 2, all[3].rect.right() + 2 - 10, 30);
  p.setPen(Qt::NoPen);
  p.setBrush(design::toQColor(hud.segGroup));
  p.drawRoundedRect(group, 9, 9);
  const double dividerX = group.right() + 6 + 4;
  p.setPen(QPen(design::toQColor(hud.hair), 1));
  p.drawLine(QPointF(dividerX, (barHeight - 18) / 2), QPointF(dividerX, (barHeight + 18) / 2));

  for (std::size_t i = 0; i < all.size(); ++i) {
    const Item& item = all[i];
    const bool isPreset = i < allAreaPresets.size();
    const bool isStart = i + 1 == all.size();
    p.setOpacity(item.enabled ? 1.0 : 0.4);
    if (isPreset) {
      if (item.selected) {
        p.setPen(QPen(design::toQColor(hud.cborder), 1));
        p.setBrush(design::toQColor(hud.segOn));
        p.drawRoundedRect(item.rect.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
      }
      p.setPen(design::toQColor(item.selected ? hud.fg : hud.muted));
      p.setFont(design::sizedFont(font(), 12, QFont::Medium));
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(isStart ? design::toQColor(hud.primary) : Qt::transparent);
      p.drawRoundedRect(item.rect, 8, 8);
      p.setPen(isStart ? QColor(Qt::white) : design::toQColor(hud.fg));
      p.setFont(design::sizedFont(font(), 13, QFont::Medium));
    }
    p.drawText(item.rect, Qt::AlignCenter, item.label);
  }
  p.setOpacity(1);
}

void AreaToolbarView::mousePressEvent(QMouseEvent* event) {
  for (const auto& item : items()) {
    if (item.enabled && item.rect.contains(event->position())) {
      item.action();
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

void AreaToolbarView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    model_.onCancel();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    model_.onStart();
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

AreaSelectorController::ToolbarFactory areaToolbarWindows(design::HUDTheme& theme) {
  return [&theme](const design::DSHUDPanel::WindowSettings& settings, AreaToolbarModel& model) {
    return design::QtPanelWindow::create(settings, new AreaToolbarView(model, theme), theme);
  };
}

design::DSHUDPanel::WindowFactory areaHintWindows(design::HUDTheme& theme) {
  return [&theme](const design::DSHUDPanel::WindowSettings& settings) {
    auto window = design::QtPanelWindow::create(settings, new AreaHintView(theme), theme);
    if (QWidget* widget = window->widget(); widget && widget->windowHandle()) {
      widget->windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
    }
    return window;
  };
}

}  // namespace quendix::hud
