#pragma once

#include <QWidget>
#include <memory>

#include "settings/EnvironmentSwitch.h"

namespace quendix::design {
class HUDSelect;
class HUDSettingsSection;
}  // namespace quendix::design

namespace quendix::settings {

// The "Development" section at the end of the Advanced pane: one row with a
// select of the service environments. Developer builds only: outside them
// this file is not built and QUENDIX_ENVIRONMENT_SWITCH is not defined, so
// the pane has no such child at all.
class EnvironmentSection final : public QWidget {
 public:
  // Over the program's settings `defaults` and its notification centre.
  EnvironmentSection(UserDefaults& defaults, NotificationCenter& notifications,
                     QWidget* parent = nullptr);
  EnvironmentSection(std::unique_ptr<EnvironmentSwitch> model, QWidget* parent = nullptr);
  ~EnvironmentSection() override;

  EnvironmentSwitch& model() { return *model_; }
  design::HUDSelect* select() const { return select_; }
  design::HUDSettingsSection* section() const { return section_; }
  // The options as shown since the last refresh.
  const std::vector<std::string>& shownOptions() const { return options_; }
  // Reads the options again (the custom domain may have changed).
  void refresh();

 private:
  // The settings' selects' usual width; longer titles widen it.
  static constexpr int kMinimumSelectWidth = 220;
  std::unique_ptr<EnvironmentSwitch> model_;
  design::HUDSettingsSection* section_;
  design::HUDSelect* select_;
  std::vector<std::string> options_;
};

}  // namespace quendix::settings
