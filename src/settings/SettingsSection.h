#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "design/HUDIcon.h"

namespace quendix::settings {

// The six sections of the settings window, in sidebar order. The raw value
// is the case name.
enum class SettingsSection { general, recording, shortcuts, account, updates, advanced };

inline constexpr std::array<SettingsSection, 6> kAllSettingsSections = {
    SettingsSection::general, SettingsSection::recording, SettingsSection::shortcuts,
    SettingsSection::account, SettingsSection::updates,   SettingsSection::advanced,
};

std::string_view rawValue(SettingsSection section);
std::optional<SettingsSection> settingsSectionFromRawValue(std::string_view raw);

// The sidebar row's text, its spoken label and the pane's header.
std::string_view title(SettingsSection section);
design::HUDIcon icon(SettingsSection section);
// 1 to 6: the digit that chooses the section with Ctrl.
int shortcutNumber(SettingsSection section);

// The section a key chooses: exactly Ctrl (no other modifier) with a digit
// from 1 to 6. `modifiers` are DSStandardWindow::Modifier bits.
std::optional<SettingsSection> sectionForKey(unsigned modifiers, char32_t key);

// The arrow keys while a sidebar row has focus: up and down walk the list
// and stop at its ends; left and right do nothing (none).
enum class MoveDirection { up, down, left, right };
std::optional<SettingsSection> sectionAfterMove(SettingsSection current, MoveDirection direction);

}  // namespace quendix::settings
