#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

#include "design/panels/DSHUDPanel.h"
#include "foundation/Subscription.h"
#include "recording_hud/AreaSelection.h"
#include "recording_hud/AreaSelectorController.h"

class QAbstractButton;

namespace quendix::design {
class HUDButton;
class HUDTheme;
class PanelEnvironment;
}  // namespace quendix::design

namespace quendix::hud {

namespace toolbar_widgets {
class PresetButton;
}

// The area toolbar: the four size presets in their group (the matching one
// selected, those larger than the display disabled), a divider, Cancel
// (Escape) and Start recording (Return), each a control of its own with its
// focus ring and spoken name. It only calls the model's callbacks.
class AreaToolbarView final : public QWidget {
 public:
  AreaToolbarView(AreaToolbarModel& model, design::HUDTheme& theme, QWidget* parent = nullptr);
  QSize sizeHint() const override;

  struct Item {
    QRectF rect;  // in the toolbar's coordinates
    QString label;
    bool enabled = true;
    bool selected = false;
    QAbstractButton* button = nullptr;
  };
  // Presets, then Cancel, then Start recording.
  std::vector<Item> items() const;
  QWidget* presetGroup() const { return group_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  AreaToolbarModel& model_;
  design::HUDTheme& theme_;
  QWidget* group_;
  std::vector<toolbar_widgets::PresetButton*> presets_;
  design::HUDButton* cancel_;
  design::HUDButton* start_;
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

AreaSelectorController::ToolbarFactory areaToolbarWindows(design::PanelEnvironment& panels);
// The hint's window lets every click through.
design::DSHUDPanel::WindowFactory areaHintWindows(design::PanelEnvironment& panels);

}  // namespace quendix::hud
