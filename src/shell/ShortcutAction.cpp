#include "shell/ShortcutAction.h"

namespace quendix {

namespace {

struct ActionInfo {
  ShortcutAction action;
  std::string_view raw;
  std::string_view title;
  std::string_view help;
  std::uint32_t hotKeyID;
};

constexpr ActionInfo kActions[] = {
    {ShortcutAction::openLauncher, "openLauncher", "Open recorder / start",
     "Opens the recorder. Press it again to start recording.", 7},
    {ShortcutAction::completeRecording, "completeRecording", "Stop and upload",
     "Ends the recording and uploads it.", 4},
    {ShortcutAction::pauseResumeRecording, "pauseResumeRecording", "Pause / resume",
     "Pauses or resumes the recording.", 1},
    {ShortcutAction::toggleSpeakerNotes, "toggleSpeakerNotes", "Show / hide notes",
     "Shows or hides your notes.", 5},
    {ShortcutAction::toggleRecordingControls, "toggleRecordingControls",
     "Show / hide recording bar", "Shows or hides the recording bar.", 6},
    {ShortcutAction::restartRecording, "restartRecording", "Restart recording",
     "Asks first, then starts the recording over.", 2},
    {ShortcutAction::cancelRecording, "cancelRecording", "Delete recording",
     "Asks first, then deletes the recording.", 3},
    {ShortcutAction::focusRecordingBar, "focusRecordingBar", "Focus recording bar",
     "Moves keyboard focus to the recording bar, so you can use its buttons with the keyboard.", 8},
};

const ActionInfo& info(ShortcutAction action) {
  return kActions[static_cast<std::size_t>(action)];
}

}  // namespace

std::string_view rawValue(ShortcutAction action) {
  return info(action).raw;
}

std::optional<ShortcutAction> shortcutActionFromRawValue(std::string_view raw) {
  for (const auto& a : kActions) {
    if (a.raw == raw) return a.action;
  }
  return std::nullopt;
}

std::string_view title(ShortcutAction action) {
  return info(action).title;
}
std::string_view help(ShortcutAction action) {
  return info(action).help;
}
std::uint32_t hotKeyID(ShortcutAction action) {
  return info(action).hotKeyID;
}

std::optional<ShortcutAction> shortcutActionForHotKeyID(std::uint32_t id) {
  for (ShortcutAction action : kAllShortcutActions) {
    if (info(action).hotKeyID == id) return action;
  }
  return std::nullopt;
}

bool isAlwaysRegistered(ShortcutAction action) {
  return action == ShortcutAction::openLauncher || action == ShortcutAction::toggleSpeakerNotes;
}

}  // namespace quendix
