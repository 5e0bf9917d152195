#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

#include "design/panels/DSHUDPanel.h"
#include "foundation/Subscription.h"
#include "recording_hud/AreaSelection.h"
#include "recording_hud/AreaSelectorController.h"

namespace quendix::design {
class HUDTheme;
}

namespace quendix::hud {

// The area toolbar, painted: the four size presets (the matching one
// selected, those larger than the display disabled), Cancel (Escape) and
// Start recording (Return). It only calls the model's callbacks.
class AreaToolbarView final : public QWidget {
 public:
  AreaToolbarView(AreaToolbarModel& model, design::HUDTheme& theme, QWidget* parent = nullptr);
  QSize sizeHint() const override;

  struct Item {
    QRectF rect;
    QString label;
    bool enabled = true;
    bool selected = false;
    std::function<void()> action;
  };
  // Presets, then Cancel, then Start recording.
  std::vector<Item> items() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AreaToolbarModel& model_;
  design::HUDTheme& theme_;
  std::vector<Subscription> subscriptions_;
};

// The hint pill: how to draw, nudge and take the whole display.
class AreaHintView final : public QWidget {
 public:
  explicit AreaHintView(design::HUDTheme& theme, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  design::HUDTheme& theme_;
};

AreaSelectorController::ToolbarFactory areaToolbarWindows(design::HUDTheme& theme);
// The hint's window lets every click through.
design::DSHUDPanel::WindowFactory areaHintWindows(design::HUDTheme& theme);

}  // namespace quendix::hud
