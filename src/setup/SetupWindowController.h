#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "setup/SetupState.h"
#include "shell/ShortcutBinding.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::setup {

// The window that shows the setup page (the Qt one is widgets/SetupWindow.h).
class SetupWindow {
 public:
  virtual ~SetupWindow() = default;
  // Sizes and places a hidden window, then brings it to the front.
  virtual void show(bool focusContent, Size size, Size minSize) = 0;
  // As the window's close button: the window only hides.
  virtual void performClose() = 0;
  virtual bool isVisible() const = 0;
};

// The single owner of the setup window: creates it once and brings it
// forward on every later request, finishes setup into the tour or the
// launcher with a one-time tip, and carries a permission across the
// restart some permissions need.
//
// Main thread only. Blocks it leaves on the main queue hold it weakly.
class SetupWindowController {
 public:
  static constexpr const char* kReopenAfterRelaunchKey = "setup.reopenAfterRelaunch";
  static constexpr const char* kMenuBarTipShownKey = "setup.menuBarTipShown";
  static constexpr const char* kTourSeenVersionKey = "tour.seenVersion";
  static constexpr const char* kTitle = "Set up Quendix";
  static constexpr Size kContentSize{800, 1000};
  static constexpr Size kMinContentSize{800, 600};

  struct Environment {
    UserDefaults* defaults = nullptr;
    // The window over a new page scrolled to `anchor`; the page's "Open the
    // recorder" runs `openRecorder` and its restart controls `restart`.
    std::function<std::shared_ptr<SetupWindow>(std::optional<SetupStep> anchor,
                                                std::function<void()> openRecorder,
                                                std::function<void(SetupPermission)> restart)>
        makeWindow;
    // Brings the program to the front, ignoring other programs.
    std::function<void()> activateApplication;
    // Plays the tour; `onClose` runs once its window has closed.
    std::function<void(std::function<void()> onClose)> playTour;
    // The launcher under the status item, forgetting a chosen window.
    std::function<void()> showLauncher;
    std::function<void()> resumeStoredUploads;
    // A neutral toast under the status item, without an action.
    std::function<void(const std::string& title, const std::string& message)> showMenuBarToast;
    std::function<std::vector<ShortcutBinding>()> bindings;
    // Starts the program again once this one has quit.
    std::function<void()> relaunch;
  };

  explicit SetupWindowController(Environment environment);
  ~SetupWindowController();
  SetupWindowController(const SetupWindowController&) = delete;
  SetupWindowController& operator=(const SetupWindowController&) = delete;

  // Creates the window on first use, with `anchor`; a window that exists
  // keeps the page and the anchor it was made with.
  void show(std::optional<SetupStep> anchor);
  // As `show`, with the pending anchor, which this uses up.
  void showAtPendingAnchor();
  bool isVisible() const;

  // "Open the recorder": closes the window, then the tour or the launcher.
  void finish();
  // After setup: the launcher, the stored uploads, and the tip once.
  void showMenuBarTip();
  // Remembers `permission` and restarts the program.
  void restartForPermission(SetupPermission permission);
  // At launch: whether the previous run asked to reopen setup; sets the
  // pending anchor and removes the request.
  bool consumeReopenAfterRelaunch();

  const std::optional<SetupStep>& pendingAnchor() const { return pendingAnchor_; }
  // The tip's message for these bindings.
  static std::string menuBarTipMessage(const std::vector<ShortcutBinding>& bindings);

 private:
  Environment env_;
  std::shared_ptr<SetupWindow> window_;
  std::optional<SetupStep> pendingAnchor_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix::setup
