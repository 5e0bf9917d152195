#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Subscription.h"

namespace quendix {

class UserDefaults;

// Whether the program shows as an ordinary application (in the task list,
// with a menu) or only by its status item. It does while one of its
// ordinary windows is open (setup, sign-in, settings, tour, update status)
// or when the user asked for it always. This desktop has no Dock to put an
// icon in, so the toolkit side only reports window events and the policy is
// computed, logged and handed to `Host::setPolicy`.
//
// Main thread only; the delayed re-check runs on the main queue.
class DockIconPolicy {
 public:
  enum class ActivationPolicy { regular, accessory };

  // One top-level window, as the rule sees it.
  struct Window {
    bool isVisible = false;
    bool isMiniaturized = false;
    std::string identifier;
    bool hasTitleBar = false;
    bool isPanel = false;
  };

  struct Host {
    // The program's top-level windows, in order.
    std::function<std::vector<Window>()> windows;
    // Told each time the policy changes.
    std::function<void(ActivationPolicy)> setPolicy;
  };

  // A window with this identifier counts even without a title bar.
  static constexpr const char* kCountsAsWindowIdentifier = "com.quendix.dockIcon.countsAsWindow";
  static constexpr const char* kShowInDockKey = "showInDock";
  // Hiding waits this long without a further window event.
  static constexpr std::chrono::milliseconds kRecheckDelay{300};

  // `defaults` must outlive the policy.
  DockIconPolicy(UserDefaults& defaults, Host host);
  ~DockIconPolicy();
  DockIconPolicy(const DockIconPolicy&) = delete;
  DockIconPolicy& operator=(const DockIconPolicy&) = delete;

  static bool countsForDockIcon(const Window& window);

  // Follows the defaults' changes and applies the policy once. The view
  // side calls `scheduleCheck` on every window event.
  void start();
  ActivationPolicy desiredPolicy() const;
  // Shows at once; hides only after kRecheckDelay without another event.
  void scheduleCheck();
  void apply(ActivationPolicy policy);
  ActivationPolicy currentPolicy() const { return current_; }

 private:
  UserDefaults& defaults_;
  Host host_;
  // A program that lives by its status item starts without the icon.
  ActivationPolicy current_ = ActivationPolicy::accessory;
  // Identifies the newest re-check; older ones find it changed and do nothing.
  std::uint64_t pendingCheck_ = 0;
  Subscription defaultsChanged_;
  std::shared_ptr<bool> alive_;
};

}  // namespace quendix
