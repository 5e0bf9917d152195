#include "settings/SettingsWindowController.h"

namespace quendix::settings {

SettingsWindowController::SettingsWindowController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

bool SettingsWindowController::isVisible() const {
  return window_ && window_->host().isVisible();
}

void SettingsWindowController::show(std::optional<SettingsSection> section) {
  if (section) {
    navigation_.section.set(*section);
  } else if (!isVisible()) {
    navigation_.section.set(SettingsSection::general);
  }
  if (!window_) window_ = dependencies_.makeWindow(navigation_);
  if (window_) window_->show(true, contentSize, contentSize);
  dependencies_.activateApplication();
}

}  // namespace quendix::settings
