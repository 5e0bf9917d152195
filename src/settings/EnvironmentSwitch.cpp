#include "settings/EnvironmentSwitch.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace quendix::settings {

EnvironmentSwitch::EnvironmentSwitch(UserDefaults& defaults, NotificationCenter& center,
                                     std::string localDomain)
    : defaults_(defaults),
      center_(center),
      localDomain_(std::move(localDomain)),
      environment_(defaults.stringForKey(kEnvironmentKey).value_or("local")) {}

std::vector<std::string> EnvironmentSwitch::options() const {
  std::vector<std::string> out{"production", "local"};
  const auto custom = defaults_.stringForKey(kCustomDomainKey);
  if (custom && !custom->empty()) out.push_back("custom");
  return out;
}

std::string EnvironmentSwitch::title(const std::string& value) const {
  if (value == "production") return "Production";
  if (value == "custom")
    return "Custom (" + defaults_.stringForKey(kCustomDomainKey).value_or("") + ")";
  return "Development (" + localDomain_ + ")";
}

void EnvironmentSwitch::select(const std::string& value) {
  // No equality test: a pick of the current value stores and posts again.
  environment_ = value;
  defaults_.set(kEnvironmentKey, value);
  center_.post(kChangedNotification);
}

}  // namespace quendix::settings
