#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quendix {

// The eight actions a global hot key can trigger, in the order every list of
// bindings keeps. The raw value (stored and shown in logs) is the case name.
enum class ShortcutAction {
  openLauncher,
  completeRecording,
  pauseResumeRecording,
  toggleSpeakerNotes,
  toggleRecordingControls,
  restartRecording,
  cancelRecording,
  focusRecordingBar,
};

inline constexpr std::array<ShortcutAction, 8> kAllShortcutActions = {
    ShortcutAction::openLauncher,
    ShortcutAction::completeRecording,
    ShortcutAction::pauseResumeRecording,
    ShortcutAction::toggleSpeakerNotes,
    ShortcutAction::toggleRecordingControls,
    ShortcutAction::restartRecording,
    ShortcutAction::cancelRecording,
    ShortcutAction::focusRecordingBar,
};

std::string_view rawValue(ShortcutAction action);
std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw);

// The name of the action in the Shortcuts pane and in menus.
std::string_view title(ShortcutAction action);
// The action's tooltip.
std::string_view help(ShortcutAction action);

// The identifier a registered hot key carries; presses come back with it.
std::uint32_t hotKeyID(ShortcutAction action);
std::optional<ShortcutAction> shortcutActionForHotKeyID(std::uint32_t id);

// Whether the action's hot key stays registered outside a recording.
bool isAlwaysRegistered(ShortcutAction action);

}  // namespace quendix
