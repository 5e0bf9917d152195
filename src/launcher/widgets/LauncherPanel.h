#pragma once

#include <memory>

class QWidget;

#include "launcher/LauncherModel.h"
#include "launcher/LauncherPorts.h"

namespace quendix::design {
class DSHUDPanel;
class HUDPanelSupport;
class PanelEnvironment;
class PanelOwner;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherView;

// The launcher's floating panel on Qt: a self-sizing HUD panel (radius 12,
// taking the keyboard, left out of captures) around the launcher view,
// driven by the controller through the panel-host port. Its window is named
// "quendix-launcher" for the window manager and scripts.
//
// Made once, kept for the program's life. The controller that owns the
// model needs its panel first: make the panel, then the controller, then
// `attach` the controller's model. Main thread; the model must outlive the
// panel.
class LauncherPanel final : public LauncherPanelHost {
 public:
  // A panel of `panels`, shown and hidden by their rules.
  explicit LauncherPanel(design::PanelEnvironment& panels);
  LauncherPanel(LauncherModel& model, design::PanelEnvironment& panels);
  ~LauncherPanel() override;

  // Puts the launcher view over `model` into the panel. Once.
  void attach(LauncherModel& model);
  // None before `attach`.
  LauncherView* view() const { return view_; }
  design::DSHUDPanel& panel() const { return *panel_; }

  void fitKeepingTop() override;
  BottomLeftOriginRect frame() const override;
  void setFrame(const BottomLeftOriginRect& frame) override;
  bool isVisible() const override;
  bool isKey() const override;
  void makeKeyAndOrderFront() override;
  void present(double slideOffset) override;
  void dismiss(std::function<bool()> stillHidden) override;
  void setContentSizeChanged(std::function<void()> handler) override;

 private:
  const design::HUDPanelSupport& support_;
  QWidget* holder_ = nullptr;
  LauncherView* view_ = nullptr;
  std::shared_ptr<design::DSHUDPanel> panel_;
  // Answers the fade's question at its end: is the panel still to be hidden?
  std::shared_ptr<design::PanelOwner> dismissal_;
};

}  // namespace quendix::launcher
