#include "events/KeyboardHandler.h"

#include <algorithm>
#include <utility>

#include "events/EventTracker.h"
#include "foundation/Text.h"

namespace quendix {

namespace {

using KeyTable = std::pair<std::uint16_t, const char*>;

constexpr KeyTable kCharacterKeys[] = {
    {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "z"},  {7, "x"},
    {8, "c"},  {9, "v"},  {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"}, {15, "r"}, {16, "y"},
    {17, "t"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="},
    {25, "9"}, {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "o"}, {32, "u"},
    {33, "["}, {34, "i"}, {35, "p"}, {37, "l"}, {38, "j"}, {39, "'"}, {40, "k"}, {41, ";"},
    {42, "\\"}, {43, ","}, {44, "/"}, {45, "n"}, {46, "m"}, {47, "."}, {50, "`"},
};

constexpr KeyTable kKeypadKeys[] = {
    {65, "."}, {67, "*"}, {69, "+"}, {75, "/"}, {78, "-"}, {81, "="}, {82, "0"}, {83, "1"},
    {84, "2"}, {85, "3"}, {86, "4"}, {87, "5"}, {88, "6"}, {89, "7"}, {91, "8"}, {92, "9"},
};

constexpr KeyTable kSpecialKeys[] = {
    {36, "Return"},      {48, "Tab"},        {49, "Space"},
    {51, "Delete"},      {117, "DeleteForward"}, {53, "Escape"},
    {123, "ArrowLeft"},  {124, "ArrowRight"}, {125, "ArrowDown"},
    {126, "ArrowUp"},    {116, "PageUp"},    {121, "PageDown"},
    {115, "Home"},       {119, "End"},       {122, "F1"},
    {120, "F2"},         {99, "F3"},         {118, "F4"},
    {96, "F5"},          {97, "F6"},         {98, "F7"},
    {100, "F8"},         {101, "F9"},        {109, "F10"},
    {103, "F11"},        {111, "F12"},       {114, "Insert"},
    {71, "Clear"},       {76, "Enter"},      {105, "F13"},
    {107, "F14"},        {113, "F15"},       {106, "F16"},
    {64, "F17"},         {79, "F18"},        {80, "F19"},
    {90, "F20"},         {72, "Help"},       {110, "Menu"},
    {127, "Mute"},       {128, "VolumeUp"},  {129, "VolumeDown"},
    {130, "BrightnessUp"}, {131, "BrightnessDown"}, {144, "Eject"},
    {145, "Mission Control"}, {160, "Launchpad"},
};

constexpr std::uint16_t kDeadKeyCodes[] = {40, 39, 27, 29, 37, 18, 33, 32, 30,
                                           24, 50, 35, 42, 31, 34, 41, 44};

constexpr KeyTable kModifierKeyCodes[] = {
    {55, "[CMD]"}, {56, "[SHIFT]"}, {58, "[OPTION]"}, {59, "[CTRL]"}, {63, "[FN]"},
};

template <std::size_t N>
const char* lookUp(const KeyTable (&table)[N], std::uint16_t code) {
  for (const auto& [key, text] : table) {
    if (key == code) return text;
  }
  return nullptr;
}

bool has(std::uint32_t flags, std::uint32_t bit) {
  return (flags & bit) != 0;
}

std::string keyName(std::uint32_t flags, std::uint16_t keyCode, bool uppercaseWithShift) {
  if (const char* keypad = lookUp(kKeypadKeys, keyCode)) return keypad;
  if (const char* special = lookUp(kSpecialKeys, keyCode)) return special;
  if (const char* character = lookUp(kCharacterKeys, keyCode)) {
    std::string text = character;
    if (uppercaseWithShift && has(flags, input_modifier::shift)) return asciiUppercased(text);
    return text;
  }
  return "Key" + std::to_string(keyCode);
}

}  // namespace

// ---- KeyCache -----------------------------------------------------------------

std::optional<std::string> KeyCache::get(const std::string& key) {
  std::lock_guard lock(cacheLock_);
  auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  usageOrder_.erase(std::find(usageOrder_.begin(), usageOrder_.end(), key));
  usageOrder_.push_back(key);
  return it->second;
}

void KeyCache::set(const std::string& key, std::string value) {
  std::lock_guard lock(cacheLock_);
  if (cache_.contains(key)) {
    usageOrder_.erase(std::find(usageOrder_.begin(), usageOrder_.end(), key));
  } else if (cache_.size() >= capacity && !usageOrder_.empty()) {
    cache_.erase(usageOrder_.front());
    usageOrder_.erase(usageOrder_.begin());
  }
  cache_[key] = std::move(value);
  usageOrder_.push_back(key);
}

void KeyCache::clear() {
  std::lock_guard lock(cacheLock_);
  cache_.clear();
  usageOrder_.clear();
}

// ---- KeyboardHandler ------------------------------------------------------------

KeyboardHandler::KeyboardHandler(std::weak_ptr<EventTracker> tracker, FocusSource focus)
    : BaseHandler(std::move(tracker)), focusedElementFrame_(std::move(focus)) {}

std::string KeyboardHandler::cacheKey(std::uint32_t flags, std::uint16_t keyCode) {
  auto digit = [flags](std::uint32_t bit) { return has(flags, bit) ? '1' : '0'; };
  std::string key = std::to_string(keyCode) + ":";
  key += digit(input_modifier::command);
  key += digit(input_modifier::option);
  key += digit(input_modifier::shift);
  key += digit(input_modifier::control);
  return key;
}

std::string KeyboardHandler::keyText(std::uint32_t flags, std::uint16_t keyCode) {
  if (const char* modifier = lookUp(kModifierKeyCodes, keyCode)) return modifier;
  const bool command = has(flags, input_modifier::command);
  const bool control = has(flags, input_modifier::control);
  const bool option = has(flags, input_modifier::option);
  std::vector<std::string> parts;
  if (lookUp(kSpecialKeys, keyCode) || command || control) {
    if (control) parts.push_back("CTRL");
    if (command) parts.push_back("CMD");
  } else if (!option) {
    return keyName(flags, keyCode, true);
  }
  if (option) parts.push_back("OPTION");
  if (has(flags, input_modifier::shift)) parts.push_back("SHIFT");
  std::string text = "[";
  for (const std::string& part : parts) text += part + "+";
  return text + keyName(flags, keyCode, true) + "]";
}

void KeyboardHandler::handleKeyDown(const InputEvent& event, Point location,
                                    double timestamp) {
  if (timestamp - lastKeyProcessTime_.load() < keyThrottleInterval) return;
  lastKeyProcessTime_.store(timestamp);

  auto tracker = this->tracker();
  if (!tracker) return;
  const std::optional<Rect> focus = focusedElementFrame_ ? focusedElementFrame_() : std::nullopt;
  if (!focus) return;
  const std::optional<Rect> visible = tracker->clipToRecordableArea(*focus);
  if (!visible || visible->isEmpty()) return;

  const CaptureGeometry geometry = tracker->geometry();
  Point position = geometry.flipped(location);
  if (!geometry.finelyContains(position)) {
    position = {visible->x + visible->width / 2, visible->y + visible->height / 2};
  }

  std::lock_guard lock(stateLock_);
  const std::uint16_t keyCode = event.keyCode;
  const bool option = has(event.modifierFlags, input_modifier::option);
  if (event.isRepeat && pendingDeadKey_) {
    pendingDeadKey_ = false;
    lastKeyCode_ = keyCode;
    return;
  }
  if (option && std::find(std::begin(kDeadKeyCodes), std::end(kDeadKeyCodes), keyCode) !=
                    std::end(kDeadKeyCodes)) {
    pendingDeadKey_ = true;
    lastKeyCode_ = keyCode;
    return;
  }
  pendingDeadKey_ = false;
  lastKeyCode_ = keyCode;
  const std::string key = cacheKey(event.modifierFlags, keyCode);
  std::optional<std::string> text = keyCache_.get(key);
  if (!text) {
    text = keyText(event.modifierFlags, keyCode);
    keyCache_.set(key, *text);
  }
  EventContext context;
  context.typedText = *text;
  const std::int64_t t = tracker->timestampMs(timestamp);
  const auto [x, y] = geometry.relativeCoordinates(position);
  tracker->enqueueEvent(x, y, t, EventType::textInput, std::move(context));
}

void KeyboardHandler::reset() {
  std::lock_guard lock(stateLock_);
  pendingDeadKey_ = false;
  lastKeyCode_ = 0;
  lastKeyProcessTime_.store(0);
  keyCache_.clear();
}

}  // namespace quendix
