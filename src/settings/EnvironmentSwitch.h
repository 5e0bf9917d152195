#pragma once

#include <string>
#include <vector>

namespace quendix {
class NotificationCenter;
class UserDefaults;
}  // namespace quendix

namespace quendix::settings {

// The service environment a developer picks in a developer build: stored
// under "environment" and announced with "QuendixEnvironmentChanged" on
// every pick, the same value again included. Nothing reads either; the
// service addresses stay the build's. Built into developer builds only.
//
// Main thread only.
class EnvironmentSwitch {
 public:
  static constexpr const char* kEnvironmentKey = "environment";
  static constexpr const char* kCustomDomainKey = "customDomain";
  static constexpr const char* kChangedNotification = "QuendixEnvironmentChanged";

  // `localDomain` is the local service's, shown in the "local" title. The
  // shown value starts as the stored one, else "local" (a developer
  // build's own service).
  EnvironmentSwitch(UserDefaults& defaults, NotificationCenter& center, std::string localDomain);

  // "production", "local", then "custom" while a custom domain is stored
  // and not empty. Read afresh each time.
  std::vector<std::string> options() const;
  // "Production", "Custom (<domain>)", and "Development (<local domain>)"
  // for "local" and any other value.
  std::string title(const std::string& value) const;
  const std::string& environment() const { return environment_; }
  // Shows, stores and announces `value`, in that order.
  void select(const std::string& value);

 private:
  UserDefaults& defaults_;
  NotificationCenter& center_;
  std::string localDomain_;
  std::string environment_;
};

}  // namespace quendix::settings
