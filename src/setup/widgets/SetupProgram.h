#pragma once

#include <functional>
#include <string>

#include "foundation/Required.h"
#include "setup/SetupScreen.h"
#include "setup/SetupWindowController.h"
#include "setup/widgets/SetupWindow.h"

namespace quendix {
class AppStateModel;
class AuthService;
class NetworkStatus;
class RecordingConsentStore;
class ShortcutManager;
class UserDefaults;
}  // namespace quendix

namespace quendix::setup {

// The program's setup window: what the controller needs, assembled from the
// program's single services. Every reference outlives the controller.
struct SetupProgram {
  UserDefaults& defaults;
  AppStateModel& app;
  SignInFlow& flow;
  SetupPermissionsModel& permissions;
  NetworkStatus& network;
  WorkspaceTargetStore& workspace;
  AuthService& auth;
  RecordingConsentStore& consent;
  ShortcutManager& shortcuts;
  design::ToastCenter& toasts;
  // The service's web address and the maker's web site.
  std::string webBase;
  std::string siteBase;
  // Through the program's opener (ShellConfirm::openURL).
  Required<std::function<void(const std::string&)>> openURL;
  // The settings window on its Account pane.
  Required<std::function<void()>> showAccountSettings;
  // The tour with autoplay; `onClose` once its window closed.
  Required<std::function<void(std::function<void()> onClose)>> playTour;
  Required<std::function<void()>> showLauncher;
  Required<std::function<void()>> resumeStoredUploads;
  // A neutral toast under the status item (MenuBarToasts, no action).
  Required<std::function<void(const std::string& title, const std::string& message)>>
      showMenuBarToast;
  // AppShell::relaunch: the quit decision applies.
  Required<std::function<void()>> relaunch;
  Required<std::function<bool()>> reduceMotion;
  Required<std::shared_ptr<AppearanceSource>> appearance;
  // The program's contrast, which the window's HUD chrome follows.
  design::HUDContrast& contrast;
};

SetupWindowController::Environment qtSetupEnvironment(SetupProgram program);

}  // namespace quendix::setup
