#include "setup/SetupWindowController.h"

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "shell/ShortcutBindings.h"

namespace quendix::setup {

SetupWindowController::SetupWindowController(Environment environment)
    : env_(std::move(environment)) {}

SetupWindowController::~SetupWindowController() { *alive_ = false; }

void SetupWindowController::show(std::optional<SetupStep> anchor) {
  if (!window_ && env_.makeWindow) {
    std::weak_ptr<bool> alive = alive_;
    window_ = env_.makeWindow(
        anchor,
        [this, alive] {
          if (const auto token = alive.lock(); token && *token) finish();
        },
        [this, alive](SetupPermission p) {
          if (const auto token = alive.lock(); token && *token) restartForPermission(p);
        });
  }
  if (window_) window_->show(true, kContentSize, kMinContentSize);
  if (env_.activateApplication) env_.activateApplication();
}

void SetupWindowController::showAtPendingAnchor() {
  const auto anchor = pendingAnchor_;
  pendingAnchor_.reset();
  show(anchor);
}

bool SetupWindowController::isVisible() const { return window_ && window_->isVisible(); }

void SetupWindowController::finish() {
  if (window_) window_->performClose();
  const auto seen = env_.defaults ? env_.defaults->integerForKey(kTourSeenVersionKey) : 0;
  if (seen > 0 || !env_.playTour) {
    showMenuBarTip();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  env_.playTour([this, alive] {
    if (const auto token = alive.lock(); token && *token) showMenuBarTip();
  });
}

std::string SetupWindowController::menuBarTipMessage(const std::vector<ShortcutBinding>& bindings) {
  if (const auto key = boundKeyText(bindings, ShortcutAction::openLauncher))
    return "Press " + *key + " to record from anywhere.";
  return "Click it to record from anywhere.";
}

void SetupWindowController::showMenuBarTip() {
  if (env_.showLauncher) env_.showLauncher();
  if (env_.resumeStoredUploads) DispatchQueue::main().async(env_.resumeStoredUploads);
  if (!env_.defaults || env_.defaults->boolForKey(kMenuBarTipShownKey)) return;
  env_.defaults->set(kMenuBarTipShownKey, true);
  const auto message = menuBarTipMessage(env_.bindings ? env_.bindings() : std::vector<ShortcutBinding>{});
  if (env_.showMenuBarToast) env_.showMenuBarToast("Quendix lives in your system tray", message);
}

void SetupWindowController::restartForPermission(SetupPermission permission) {
  if (env_.defaults) env_.defaults->set(kReopenAfterRelaunchKey, std::string(rawValue(permission)));
  if (env_.relaunch) env_.relaunch();
}

bool SetupWindowController::consumeReopenAfterRelaunch() {
  if (!env_.defaults) return false;
  const auto raw = env_.defaults->stringForKey(kReopenAfterRelaunchKey);
  if (!raw) return false;
  env_.defaults->removeObject(kReopenAfterRelaunchKey);
  if (const auto permission = setupPermissionFromRawValue(*raw)) {
    pendingAnchor_ = SetupStep::permission(*permission);
  } else {
    pendingAnchor_.reset();
  }
  return true;
}

}  // namespace quendix::setup
