#include "settings/ShortcutsPaneModel.h"

#include "design/Announcer.h"
#include "design/Components.h"
#include "shell/ShortcutBindings.h"
#include "shell/ShortcutManager.h"

namespace quendix::settings {

ShortcutRecorderMonitor::ShortcutRecorderMonitor(ShortcutManager& manager, ShortcutKeyTap& tap)
    : manager_(manager), tap_(tap) {}

ShortcutRecorderMonitor::~ShortcutRecorderMonitor() {
  if (running_) tap_.remove();
}

void ShortcutRecorderMonitor::start(ShortcutKeyTap::Handler handler) {
  stop();
  manager_.unregisterAll();
  tap_.install(std::move(handler));
  running_ = true;
}

void ShortcutRecorderMonitor::stop() {
  if (running_) {
    tap_.remove();
    running_ = false;
  }
  manager_.reloadHotKeys();
}

std::vector<std::string> shortcutTokens(std::uint16_t keyCode, std::uint64_t modifiers) {
  auto tokens = shortcutModifierNames(modifiers & shortcut_modifier::mask);
  tokens.push_back(shortcutDisplayKeyName(keyCode));
  return tokens;
}

std::string spokenShortcut(std::uint16_t keyCode, std::uint64_t modifiers) {
  std::string text;
  for (const auto& token : shortcutTokens(keyCode, modifiers)) {
    if (!text.empty()) text += ' ';
    text += token;
  }
  return text;
}

ShortcutsPaneModel::ShortcutsPaneModel(Dependencies dependencies)
    : manager_(dependencies.manager),
      monitor_(dependencies.monitor),
      announcer_(dependencies.announcer),
      showSuccessToast_(std::move(dependencies.showSuccessToast)),
      bindings_(manager_.bindings()) {}

ShortcutsPaneModel::~ShortcutsPaneModel() {
  if (listening_ || monitor_.isRunning()) {
    listening_.reset();
    monitor_.stop();
  }
}

std::optional<std::string> ShortcutsPaneModel::error(ShortcutAction action) const {
  if (auto it = errors_.find(action); it != errors_.end()) return it->second;
  return std::nullopt;
}

void ShortcutsPaneModel::endListening() {
  listening_.reset();
  monitor_.stop();
}

void ShortcutsPaneModel::toggleListening(ShortcutAction action) {
  if (listening_ == action) {
    endListening();
    changed.emit();
    return;
  }
  startListening(action);
}

void ShortcutsPaneModel::startListening(ShortcutAction action) {
  endListening();
  errors_.erase(action);
  listening_ = action;
  monitor_.start([this, action](std::uint16_t keyCode, std::uint64_t modifiers) {
    acceptRecordedShortcut(keyCode, modifiers, action);
  });
  changed.emit();
}

void ShortcutsPaneModel::stopListening() {
  endListening();
  changed.emit();
}

void ShortcutsPaneModel::acceptRecordedShortcut(std::uint16_t keyCode, std::uint64_t modifiers,
                                                ShortcutAction action) {
  if (keyCode == kEscapeKey) {
    endListening();
    changed.emit();
    return;
  }
  if (keyCode == kNoShortcutKey || (modifiers & shortcut_modifier::mask) == 0) {
    errors_[action] = kNoModifierMessage;
    changed.emit();
    return;
  }
  const std::uint64_t masked = modifiers & shortcut_modifier::mask;
  const std::string display = shortcutDisplayString(keyCode, masked, true);
  endListening();

  const ShortcutBinding candidate{action, keyCode, masked, true};
  if (const auto conflict = manager_.conflict(candidate)) {
    if (conflict->kind == ShortcutConflict::Kind::otherAction) {
      errors_[action] = display + " is already used for “" + std::string(title(conflict->action)) +
                        "”. Try another.";
    } else {
      errors_[action] = display + " is already used by another app or the desktop. Try another.";
    }
    changed.emit();
    return;
  }
  errors_.erase(action);
  setBinding(candidate);
  announcer_.announce(std::string(title(action)) + " set to " + spokenShortcut(keyCode, masked),
                      design::Announcer::Priority::medium);
}

void ShortcutsPaneModel::setBinding(const ShortcutBinding& binding) {
  manager_.update(binding);
  bindings_ = manager_.bindings();
  changed.emit();
}

void ShortcutsPaneModel::clearBinding(ShortcutAction action) {
  errors_.erase(action);
  setBinding(ShortcutBinding::unset(action));
}

void ShortcutsPaneModel::restoreDefaults() {
  manager_.restoreDefaults();
  bindings_ = manager_.bindings();
  errors_.clear();
  endListening();
  changed.emit();
  if (showSuccessToast_) showSuccessToast_("Shortcuts restored to defaults");
}

std::vector<ShortcutsPaneModel::Row> ShortcutsPaneModel::rows() const {
  std::vector<Row> rows;
  for (const auto& binding : bindings_) {
    Row row;
    row.action = binding.action;
    row.title = std::string(title(binding.action));
    const auto message = error(binding.action);
    row.subtitle = message ? *message : std::string(help(binding.action));
    row.subtitleIsError = message.has_value();
    row.isListening = listening_ == binding.action;
    row.isInvalid = message.has_value();
    row.clearEnabled = binding.isSet();
    row.clearLabel = "Clear " + row.title + " shortcut";
    row.fieldLabel = row.title + " shortcut";
    if (row.isListening) {
      row.fieldText = "Type a shortcut…";
      row.fieldValue = "Type a shortcut";
      row.fieldHint = "Press Escape to cancel";
    } else {
      if (binding.isSet()) {
        row.fieldText = shortcutDisplayString(binding);
        row.fieldIsKeyCap = true;
        row.fieldValue = spokenShortcut(binding.keyCode, binding.modifiers);
      } else {
        row.fieldText = "Not set";
        row.fieldValue = "Not set";
      }
      row.fieldHint = "Records a new shortcut";
    }
    row.rowHint = message ? "Error: " + *message : std::string();
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quendix::settings
