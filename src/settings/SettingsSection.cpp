#include "settings/SettingsSection.h"

#include <algorithm>

#include "design/panels/DSStandardWindow.h"

namespace quendix::settings {

namespace {
std::size_t indexOf(SettingsSection section) {
  return static_cast<std::size_t>(
      std::find(kAllSettingsSections.begin(), kAllSettingsSections.end(), section) -
      kAllSettingsSections.begin());
}
}  // namespace

std::string_view rawValue(SettingsSection section) {
  switch (section) {
    case SettingsSection::general:
      return "general";
    case SettingsSection::recording:
      return "recording";
    case SettingsSection::shortcuts:
      return "shortcuts";
    case SettingsSection::account:
      return "account";
    case SettingsSection::updates:
      return "updates";
    case SettingsSection::advanced:
      return "advanced";
  }
  return "general";
}

std::optional<SettingsSection> settingsSectionFromRawValue(std::string_view raw) {
  for (SettingsSection section : kAllSettingsSections) {
    if (rawValue(section) == raw) return section;
  }
  return std::nullopt;
}

std::string_view title(SettingsSection section) {
  switch (section) {
    case SettingsSection::general:
      return "General";
    case SettingsSection::recording:
      return "Recording";
    case SettingsSection::shortcuts:
      return "Shortcuts";
    case SettingsSection::account:
      return "Account";
    case SettingsSection::updates:
      return "Updates";
    case SettingsSection::advanced:
      return "Advanced";
  }
  return "";
}

design::HUDIcon icon(SettingsSection section) {
  switch (section) {
    case SettingsSection::general:
      return design::HUDIcon::settings;
    case SettingsSection::recording:
      return design::HUDIcon::record;
    case SettingsSection::shortcuts:
      return design::HUDIcon::keyboard;
    case SettingsSection::account:
      return design::HUDIcon::user;
    case SettingsSection::updates:
      return design::HUDIcon::refresh;
    case SettingsSection::advanced:
      return design::HUDIcon::wrench;
  }
  return design::HUDIcon::settings;
}

int shortcutNumber(SettingsSection section) {
  return static_cast<int>(indexOf(section)) + 1;
}

std::optional<SettingsSection> sectionForKey(unsigned modifiers, char32_t key) {
  if (modifiers != design::DSStandardWindow::control) return std::nullopt;
  if (key < U'1' || key > U'6') return std::nullopt;
  return kAllSettingsSections[static_cast<std::size_t>(key - U'1')];
}

std::optional<SettingsSection> sectionAfterMove(SettingsSection current, MoveDirection direction) {
  const std::size_t index = indexOf(current);
  switch (direction) {
    case MoveDirection::up:
      if (index == 0) return std::nullopt;
      return kAllSettingsSections[index - 1];
    case MoveDirection::down:
      if (index + 1 >= kAllSettingsSections.size()) return std::nullopt;
      return kAllSettingsSections[index + 1];
    case MoveDirection::left:
    case MoveDirection::right:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quendix::settings
