#include "shell/ShortcutManager.h"

#include <algorithm>
#include <string>

#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"
#include "shell/ShortcutBindings.h"

namespace quendix {

std::vector<std::string> ShortcutManager::Actions::missing() const {
  return PortCheck()
      .require(isRecordingLifecycle, "isRecordingLifecycle")
      .require(isCompleteLoading, "isCompleteLoading")
      .require(isCancelLoading, "isCancelLoading")
      .require(isPaused, "isPaused")
      .require(isLauncherShown, "isLauncherShown")
      .require(showLauncher, "showLauncher")
      .require(startFromLauncher, "startFromLauncher")
      .require(completeRecording, "completeRecording")
      .require(pauseRecording, "pauseRecording")
      .require(resumeRecording, "resumeRecording")
      .require(toggleSpeakerNotes, "toggleSpeakerNotes")
      .require(recordingBarHasPanel, "recordingBarHasPanel")
      .require(isRecordingBarHiddenByUser, "isRecordingBarHiddenByUser")
      .require(setRecordingBarHiddenByUser, "setRecordingBarHiddenByUser")
      .require(orderRecordingBarFront, "orderRecordingBarFront")
      .require(orderRecordingBarOut, "orderRecordingBarOut")
      .require(showRecordingBar, "showRecordingBar")
      .require(showConfirmation, "showConfirmation")
      .require(focusRecordingBar, "focusRecordingBar")
      .missing();
}

namespace {

bool ask(const std::function<bool()>& query) {
  return query && query();
}

void run(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

std::uint32_t hotKeyModifiers(std::uint64_t stored) {
  std::uint32_t result = 0;
  if (stored & shortcut_modifier::command) result |= hot_key_modifier::command;
  if (stored & shortcut_modifier::shift) result |= hot_key_modifier::shift;
  if (stored & shortcut_modifier::option) result |= hot_key_modifier::option;
  if (stored & shortcut_modifier::control) result |= hot_key_modifier::control;
  return result;
}

ShortcutManager::ShortcutManager(UserDefaults& defaults, HotKeyCenter& center, Actions actions)
    : defaults_(defaults),
      center_(center),
      actions_(std::move(actions)),
      bindings_(loadShortcutBindings(defaults)) {
  if (!center_.isAvailable()) {
    Logger::error("ShortcutManager: failed to install hotkey event handler (" +
                  std::string(rawValue(HotKeyStatus::unavailable)) + ")");
  }
  center_.setPressHandler([this](std::uint32_t id) { handleHotKey(id); });
  reloadHotKeys();
}

ShortcutManager::~ShortcutManager() {
  unregisterAll();
  center_.setPressHandler(nullptr);
}

void ShortcutManager::registerBinding(const ShortcutBinding& binding) {
  if (!binding.hasKey()) return;
  const std::uint32_t modifiers = hotKeyModifiers(binding.modifiers);
  // A key without a modifier would take the key from every program.
  if (modifiers == 0) return;
  const std::uint32_t id = hotKeyID(binding.action);
  const HotKeyStatus status = center_.registerHotKey(id, binding.keyCode, modifiers);
  if (status != HotKeyStatus::ok) {
    Logger::warning("ShortcutManager: failed to register " + std::string(rawValue(binding.action)) +
                    " (" + std::string(rawValue(status)) + ")");
    return;
  }
  registered_[binding.action] = id;
}

void ShortcutManager::unregisterAll() {
  for (const auto& [action, id] : registered_) center_.unregisterHotKey(id);
  registered_.clear();
}

void ShortcutManager::reloadHotKeys() {
  unregisterAll();
  for (const auto& binding : bindings_) {
    if (!binding.isSet()) continue;
    if (isAlwaysRegistered(binding.action) || recordingShortcutsActive_) registerBinding(binding);
  }
}

void ShortcutManager::setRecordingShortcutsActive(bool active) {
  if (active == recordingShortcutsActive_) return;
  recordingShortcutsActive_ = active;
  reloadHotKeys();
}

void ShortcutManager::update(const ShortcutBinding& binding) {
  const auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const ShortcutBinding& b) {
    return b.action == binding.action;
  });
  if (it != bindings_.end()) *it = binding;
  saveShortcutBindings(defaults_, bindings_);
  reloadHotKeys();
}

void ShortcutManager::restoreDefaults() {
  bindings_ = ShortcutBinding::defaultBindings();
  saveShortcutBindings(defaults_, bindings_);
  reloadHotKeys();
}

std::optional<ShortcutConflict> ShortcutManager::conflict(const ShortcutBinding& candidate) {
  for (ShortcutAction action : kAllShortcutActions) {
    if (action == candidate.action) continue;
    for (const auto& other : bindings_) {
      if (other.action == action && other.isSet() && candidate.isSet() &&
          other.sameCombination(candidate)) {
        return ShortcutConflict{ShortcutConflict::Kind::otherAction, action};
      }
    }
  }
  if (isSystemHotKey(candidate.keyCode, candidate.modifiers)) {
    return ShortcutConflict{ShortcutConflict::Kind::systemOrOtherApp, candidate.action};
  }
  if (isRegistered(candidate.action)) {
    const auto current = std::find_if(bindings_.begin(), bindings_.end(),
                                      [&](const auto& b) { return b.action == candidate.action; });
    if (current != bindings_.end() && current->isSet() && current->sameCombination(candidate)) {
      return std::nullopt;  // a trial would collide with our own registration
    }
  }
  if (center_.tryHotKey(candidate.keyCode, hotKeyModifiers(candidate.modifiers)) ==
      HotKeyStatus::ok) {
    return std::nullopt;
  }
  return ShortcutConflict{ShortcutConflict::Kind::systemOrOtherApp, candidate.action};
}

bool ShortcutManager::isSystemHotKey(std::uint16_t keyCode, std::uint64_t modifiers) const {
  return center_.isSystemHotKey(keyCode, hotKeyModifiers(modifiers));
}

bool ShortcutManager::recordingActionsAllowed() const {
  return defaults_.boolForKey("isRecording") && ask(actions_.isRecordingLifecycle) &&
         !ask(actions_.isCompleteLoading) && !ask(actions_.isCancelLoading);
}

void ShortcutManager::handleHotKey(std::uint32_t id) {
  if (isSuspended_) return;
  const auto action = shortcutActionForHotKeyID(id);
  if (!action) return;
  switch (*action) {
    case ShortcutAction::completeRecording:
    case ShortcutAction::pauseResumeRecording:
    case ShortcutAction::toggleRecordingControls:
    case ShortcutAction::restartRecording:
    case ShortcutAction::cancelRecording:
      if (!recordingActionsAllowed()) return;
      break;
    case ShortcutAction::focusRecordingBar:
      if (!defaults_.boolForKey("isRecording")) return;
      break;
    case ShortcutAction::openLauncher:
    case ShortcutAction::toggleSpeakerNotes:
      break;
  }
  perform(*action);
}

void ShortcutManager::perform(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::openLauncher:
      run(ask(actions_.isLauncherShown) ? actions_.startFromLauncher : actions_.showLauncher);
      break;
    case ShortcutAction::completeRecording:
      run(actions_.completeRecording);
      break;
    case ShortcutAction::pauseResumeRecording:
      run(ask(actions_.isPaused) ? actions_.resumeRecording : actions_.pauseRecording);
      break;
    case ShortcutAction::toggleSpeakerNotes:
      run(actions_.toggleSpeakerNotes);
      break;
    case ShortcutAction::toggleRecordingControls: {
      if (!ask(actions_.recordingBarHasPanel)) break;
      const bool hidden = ask(actions_.isRecordingBarHiddenByUser);
      if (actions_.setRecordingBarHiddenByUser) actions_.setRecordingBarHiddenByUser(!hidden);
      run(hidden ? actions_.orderRecordingBarFront : actions_.orderRecordingBarOut);
      break;
    }
    case ShortcutAction::restartRecording:
    case ShortcutAction::cancelRecording:
      run(actions_.showRecordingBar);
      if (actions_.showConfirmation) {
        actions_.showConfirmation(action == ShortcutAction::restartRecording
                                      ? RecordingBarConfirmation::restart
                                      : RecordingBarConfirmation::cancel);
      }
      break;
    case ShortcutAction::focusRecordingBar:
      run(actions_.focusRecordingBar);
      break;
  }
}

}  // namespace quendix
