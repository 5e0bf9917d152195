#include "shell/DockIconPolicy.h"

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"

namespace quendix {

DockIconPolicy::DockIconPolicy(UserDefaults& defaults, Host host)
    : defaults_(defaults), host_(std::move(host)), alive_(std::make_shared<bool>(true)) {}

DockIconPolicy::~DockIconPolicy() { *alive_ = false; }

bool DockIconPolicy::countsForDockIcon(const Window& window) {
  if (!window.isVisible && !window.isMiniaturized) return false;
  return window.identifier == kCountsAsWindowIdentifier ||
         (window.hasTitleBar && !window.isPanel);
}

void DockIconPolicy::start() {
  defaultsChanged_ = defaults_.changed.connect([this, alive = alive_](const std::string&) {
    // Defaults may change on any thread; the check belongs on main.
    if (DispatchQueue::main().isCurrent()) {
      scheduleCheck();
      return;
    }
    DispatchQueue::main().async([this, alive] {
      if (*alive) scheduleCheck();
    });
  });
  apply(desiredPolicy());
}

DockIconPolicy::ActivationPolicy DockIconPolicy::desiredPolicy() const {
  const auto windows = host_.windows ? host_.windows() : std::vector<Window>{};
  for (const auto& window : windows)
    if (countsForDockIcon(window)) return ActivationPolicy::regular;
  return defaults_.boolForKey(kShowInDockKey) ? ActivationPolicy::regular
                                              : ActivationPolicy::accessory;
}

void DockIconPolicy::scheduleCheck() {
  if (desiredPolicy() == ActivationPolicy::regular) apply(ActivationPolicy::regular);
  const std::uint64_t check = ++pendingCheck_;
  DispatchQueue::main().asyncAfter(kRecheckDelay, [this, alive = alive_, check] {
    if (!*alive || check != pendingCheck_) return;
    apply(desiredPolicy());
  });
}

void DockIconPolicy::apply(ActivationPolicy policy) {
  if (policy == current_) return;
  current_ = policy;
  Logger::info(std::string("Dock icon: ") +
               (policy == ActivationPolicy::regular ? "shown" : "hidden"));
  if (host_.setPolicy) host_.setPolicy(policy);
}

}  // namespace quendix
