#include "shell/ShortcutBindings.h"

#include <atomic>
#include <limits>
#include <map>
#include <utility>

#include "foundation/Error.h"
#include "foundation/Json.h"
#include "foundation/UserDefaults.h"

namespace quendix {

using json::Json;

namespace {

std::atomic<bool> gMigratedThisLaunch{false};

constexpr std::uint64_t kPreviousModifiers =
    shortcut_modifier::command | shortcut_modifier::option | shortcut_modifier::shift;

// The defaults of builds before defaults version 2; the launcher and focus
// actions had none.
std::optional<ShortcutBinding> previousDefault(ShortcutAction action) {
  std::uint16_t key = kNoShortcutKey;
  switch (action) {
    case ShortcutAction::completeRecording:
      key = 36;
      break;
    case ShortcutAction::pauseResumeRecording:
      key = 35;
      break;
    case ShortcutAction::toggleSpeakerNotes:
      key = 45;
      break;
    case ShortcutAction::toggleRecordingControls:
      key = 8;
      break;
    case ShortcutAction::restartRecording:
      key = 15;
      break;
    case ShortcutAction::cancelRecording:
      key = 7;
      break;
    case ShortcutAction::openLauncher:
    case ShortcutAction::focusRecordingBar:
      return std::nullopt;
  }
  return ShortcutBinding{action, key, kPreviousModifiers, true};
}

constexpr std::pair<std::uint16_t, const char*> kKeyNames[] = {
    {0, "A"},    {11, "B"},    {8, "C"},     {2, "D"},     {14, "E"},  {3, "F"},   {5, "G"},
    {4, "H"},    {34, "I"},    {38, "J"},    {40, "K"},    {37, "L"},  {46, "M"},  {45, "N"},
    {31, "O"},   {35, "P"},    {12, "Q"},    {15, "R"},    {1, "S"},   {17, "T"},  {32, "U"},
    {9, "V"},    {13, "W"},    {7, "X"},     {16, "Y"},    {6, "Z"},   {29, "0"},  {18, "1"},
    {19, "2"},   {20, "3"},    {21, "4"},    {23, "5"},    {22, "6"},  {26, "7"},  {28, "8"},
    {25, "9"},   {53, "Esc"},  {123, "←"},   {124, "→"},   {125, "↓"}, {126, "↑"}, {122, "F1"},
    {120, "F2"}, {99, "F3"},   {118, "F4"},  {96, "F5"},   {97, "F6"}, {98, "F7"}, {100, "F8"},
    {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
};

}  // namespace

ShortcutBinding ShortcutBinding::defaultBinding(ShortcutAction action) {
  constexpr std::uint64_t optionShift = shortcut_modifier::option | shortcut_modifier::shift;
  switch (action) {
    case ShortcutAction::openLauncher:
      return {action, 15, optionShift, true};
    case ShortcutAction::completeRecording:
      return {action, 1, optionShift, true};
    case ShortcutAction::pauseResumeRecording:
      return {action, 35, optionShift, true};
    case ShortcutAction::toggleSpeakerNotes:
      return {action, 45, optionShift, true};
    case ShortcutAction::toggleRecordingControls:
      return {action, 4, optionShift, true};
    case ShortcutAction::focusRecordingBar:
      return {action, 11, optionShift, true};
    case ShortcutAction::restartRecording:
    case ShortcutAction::cancelRecording:
      return unset(action);
  }
  return unset(action);
}

std::vector<ShortcutBinding> ShortcutBinding::defaultBindings() {
  std::vector<ShortcutBinding> result;
  for (ShortcutAction action : kAllShortcutActions) result.push_back(defaultBinding(action));
  return result;
}

std::string encodeShortcutBindings(const std::vector<ShortcutBinding>& bindings) {
  Json list = Json::array();
  for (const auto& b : bindings) {
    list.push_back({{"action", std::string(rawValue(b.action))},
                    {"keyCode", b.keyCode},
                    {"modifiers", b.modifiers},
                    {"isEnabled", b.isEnabled}});
  }
  return json::dumpCompact(list);
}

std::vector<ShortcutBinding> decodeShortcutBindings(std::string_view text) {
  Json list;
  try {
    list = json::parse(text);
  } catch (const std::exception&) {
    throw Error("The stored shortcuts are not JSON.");
  }
  if (!list.is_array()) throw Error("The stored shortcuts are not a list.");
  std::vector<ShortcutBinding> result;
  for (const Json& element : list) {
    if (!element.is_object()) throw Error("A stored shortcut is not an object.");
    const auto action = element.find("action");
    const auto keyCode = element.find("keyCode");
    const auto modifiers = element.find("modifiers");
    const auto enabled = element.find("isEnabled");
    if (action == element.end() || !action->is_string() || keyCode == element.end() ||
        !keyCode->is_number_unsigned() || modifiers == element.end() ||
        !modifiers->is_number_unsigned() || enabled == element.end() || !enabled->is_boolean()) {
      throw Error("A stored shortcut lacks a field.");
    }
    const auto known = shortcutActionFromRawValue(action->get<std::string>());
    if (!known) throw Error("A stored shortcut names an unknown action.");
    const auto code = keyCode->get<std::uint64_t>();
    if (code > std::numeric_limits<std::uint16_t>::max()) {
      throw Error("A stored shortcut's key code is out of range.");
    }
    result.push_back({*known, static_cast<std::uint16_t>(code), modifiers->get<std::uint64_t>(),
                      enabled->get<bool>()});
  }
  return result;
}

void saveShortcutBindings(UserDefaults& defaults, const std::vector<ShortcutBinding>& bindings) {
  std::string text;
  try {
    text = encodeShortcutBindings(bindings);
  } catch (const std::exception&) {
    return;
  }
  defaults.set(kKeyboardShortcutsKey, Data(text.begin(), text.end()));
}

ShortcutMigration migrateShortcutBindings(const std::vector<ShortcutBinding>& stored,
                                          std::int64_t fromVersion) {
  std::map<ShortcutAction, ShortcutBinding> byAction;
  for (const auto& b : stored) byAction.emplace(b.action, b);  // the first occurrence wins

  std::map<ShortcutAction, bool> defaulted;
  for (ShortcutAction action : kAllShortcutActions) {
    defaulted[action] = !byAction.contains(action);
  }

  ShortcutMigration result;
  if (fromVersion < kShortcutDefaultsVersion) {
    for (ShortcutAction action : kAllShortcutActions) {
      const auto found = byAction.find(action);
      const auto previous = previousDefault(action);
      if (found == byAction.end() || !previous || found->second != *previous) continue;
      found->second = ShortcutBinding::defaultBinding(action);
      defaulted[action] = true;
      result.replacedPreviousDefault = true;
    }
  }

  for (ShortcutAction action : kAllShortcutActions) {
    const auto found = byAction.find(action);
    result.bindings.push_back(found != byAction.end() ? found->second
                                                      : ShortcutBinding::defaultBinding(action));
  }

  // A default must not take a combination the user kept for another action.
  for (auto& candidate : result.bindings) {
    if (!defaulted[candidate.action] || !candidate.isSet()) continue;
    for (const auto& kept : result.bindings) {
      if (defaulted[kept.action] || !kept.isSet()) continue;
      if (kept.sameCombination(candidate)) {
        candidate = ShortcutBinding::unset(candidate.action);
        break;
      }
    }
  }
  return result;
}

std::vector<ShortcutBinding> loadShortcutBindings(UserDefaults& defaults) {
  std::optional<std::vector<ShortcutBinding>> stored;
  if (const auto data = defaults.dataForKey(kKeyboardShortcutsKey)) {
    try {
      stored = decodeShortcutBindings(
          std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    } catch (const std::exception&) {
      stored.reset();
    }
  }
  if (!stored) {
    auto bindings = ShortcutBinding::defaultBindings();
    saveShortcutBindings(defaults, bindings);
    defaults.set(kKeyboardShortcutsDefaultsVersionKey, kShortcutDefaultsVersion);
    return bindings;
  }
  const std::int64_t version = defaults.integerForKey(kKeyboardShortcutsDefaultsVersionKey);
  auto migration = migrateShortcutBindings(*stored, version);
  if (version <= 1) {
    gMigratedThisLaunch.store(migration.replacedPreviousDefault);
    defaults.set(kKeyboardShortcutsDefaultsVersionKey, kShortcutDefaultsVersion);
  }
  saveShortcutBindings(defaults, migration.bindings);
  return migration.bindings;
}

bool shortcutDefaultsMigratedThisLaunch() {
  return gMigratedThisLaunch.load();
}

std::string shortcutKeyName(std::uint16_t keyCode) {
  switch (keyCode) {
    case 36:
      return "Return";
    case 48:
      return "Tab";
    case 49:
      return "Space";
    case 51:
    case 117:
      return "Delete";
    default:
      break;
  }
  for (const auto& [code, name] : kKeyNames) {
    if (code == keyCode) return name;
  }
  return "Key " + std::to_string(keyCode);
}

std::vector<std::string> shortcutModifierNames(std::uint64_t modifiers) {
  std::vector<std::string> names;
  if (modifiers & shortcut_modifier::control) names.emplace_back("Ctrl");
  if (modifiers & shortcut_modifier::option) names.emplace_back("Alt");
  if (modifiers & shortcut_modifier::shift) names.emplace_back("Shift");
  if (modifiers & shortcut_modifier::command) names.emplace_back("Super");
  return names;
}

std::string shortcutDisplayKeyName(std::uint16_t keyCode) {
  switch (keyCode) {
    case 53:
      return "Esc";
    case 123:
      return "Left";
    case 124:
      return "Right";
    case 125:
      return "Down";
    case 126:
      return "Up";
    default:
      return shortcutKeyName(keyCode);
  }
}

std::string keyCombinationText(std::uint64_t modifiers, std::string_view key) {
  std::string text;
  for (const auto& name : shortcutModifierNames(modifiers & shortcut_modifier::mask)) {
    text += name;
    text += '+';
  }
  text += key;
  return text;
}

std::string shortcutDisplayString(std::uint16_t keyCode, std::uint64_t modifiers, bool isEnabled) {
  if (!isEnabled || keyCode == kNoShortcutKey) return "Not set";
  return keyCombinationText(modifiers, shortcutDisplayKeyName(keyCode));
}

std::optional<std::string> boundKeyText(const std::vector<ShortcutBinding>& bindings,
                                        ShortcutAction action) {
  for (const auto& binding : bindings) {
    if (binding.action != action) continue;
    if (!binding.isSet()) return std::nullopt;
    return shortcutDisplayString(binding);
  }
  return std::nullopt;
}

}  // namespace quendix
