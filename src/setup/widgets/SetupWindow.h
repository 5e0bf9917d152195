#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appearance/AppearanceSource.h"
#include "setup/SetupScreen.h"
#include "setup/SetupWindowController.h"

namespace quendix::design {
class DSStandardWindow;
class HUDContrast;
class ToastCenter;
}  // namespace quendix::design

namespace quendix::setup {

class SetupView;

// What the Qt setup window is built from. Every reference outlives it.
struct QtSetupWindowServices {
  // The services the page follows, read when the window is made.
  std::function<SetupScreen::Sources()> sources;
  // The maker's web site, under which the agreement's pages live.
  std::string siteBase;
  // The window's own toasts, which the caller registers with the shell's
  // window toast centres.
  design::ToastCenter* toasts = nullptr;
  // The desktop's Reduce Motion; none: off.
  std::function<bool()> reduceMotion;
  // The desktop's colour scheme the window follows.
  std::shared_ptr<AppearanceSource> appearance;
  // The program's settings, where the window remembers its frame.
  UserDefaults* defaults = nullptr;
  // The program's contrast, which the window's HUD chrome follows.
  design::HUDContrast* contrast = nullptr;
};

// The setup window on Qt: a standard window with the HUD chrome, 800 × 1000
// (at least 800 × 600), holding the page and the window's toasts.
class QtSetupWindow final : public SetupWindow {
 public:
  QtSetupWindow(const QtSetupWindowServices& services, std::optional<SetupStep> anchor,
                std::function<void()> openRecorder, std::function<void(SetupPermission)> restart);
  ~QtSetupWindow() override;

  void show(bool focusContent, Size size, Size minSize) override;
  void performClose() override;
  bool isVisible() const override;

  QWidget* widget() const;
  SetupView* view() const { return view_; }
  SetupScreen& screen() { return *screen_; }

 private:
  std::unique_ptr<SetupScreen> screen_;
  std::shared_ptr<design::DSStandardWindow> window_;
  SetupView* view_ = nullptr;
};

// The controller's window factory over `services`.
std::function<std::shared_ptr<SetupWindow>(std::optional<SetupStep>, std::function<void()>,
                                           std::function<void(SetupPermission)>)>
qtSetupWindowFactory(QtSetupWindowServices services);

}  // namespace quendix::setup
