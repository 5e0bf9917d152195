#include "setup/widgets/SetupProgram.h"

#include "shell/ShortcutManager.h"

namespace quendix::setup {

SetupWindowController::Environment qtSetupEnvironment(SetupProgram p) {
  SetupWindowController::Environment env;
  env.defaults = &p.defaults;
  QtSetupWindowServices window;
  window.sources = [p] {
    return SetupScreen::live(p.app, p.flow, p.permissions, p.network, p.workspace, p.auth,
                             p.consent, p.openURL.get(), p.showAccountSettings.get(), p.webBase);
  };
  window.siteBase = p.siteBase;
  window.toasts = &p.toasts;
  window.reduceMotion = p.reduceMotion.get();
  window.appearance = p.appearance.get();
  window.defaults = &p.defaults;
  window.contrast = &p.contrast;
  env.makeWindow = qtSetupWindowFactory(std::move(window));
  // Showing the window raised and activated it; X11 has no activation of a
  // whole program beyond that.
  env.activateApplication = [] {};
  env.playTour = p.playTour.get();
  env.showLauncher = p.showLauncher.get();
  env.resumeStoredUploads = p.resumeStoredUploads.get();
  env.showMenuBarToast = p.showMenuBarToast.get();
  auto* shortcuts = &p.shortcuts;
  env.bindings = [shortcuts] { return shortcuts->bindings(); };
  env.relaunch = p.relaunch.get();
  return env;
}

}  // namespace quendix::setup
