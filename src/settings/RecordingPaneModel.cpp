#include "settings/RecordingPaneModel.h"

#include <algorithm>

#include "foundation/UserDefaults.h"
#include "settings/PaneDefaults.h"

namespace quendix::settings {

const std::vector<std::int64_t>& RecordingPaneModel::countdownOptions() {
  static const std::vector<std::int64_t> options = {0, 3, 5, 10};
  return options;
}

std::string RecordingPaneModel::countdownTitle(std::int64_t seconds) {
  if (seconds == 0) return "Off";
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::int64_t RecordingPaneModel::countdownShown(std::int64_t stored) {
  const auto& options = countdownOptions();
  if (std::find(options.begin(), options.end(), stored) != options.end()) return stored;
  return stored < 6 ? 5 : 10;
}

const std::vector<RecordingPaneModel::BubbleChip>& RecordingPaneModel::bubbleChips() {
  static const std::vector<BubbleChip> chips = {{"s", "S"}, {"m", "M"}, {"l", "L"}};
  return chips;
}

std::optional<std::size_t> RecordingPaneModel::selectedBubbleChip(const std::string& stored) {
  const auto& chips = bubbleChips();
  for (std::size_t i = 0; i < chips.size(); ++i) {
    if (chips[i].value == stored) return i;
  }
  return std::nullopt;
}

RecordingPaneModel::RecordingPaneModel(UserDefaults& defaults, PermissionObserving& permissions)
    : defaults_(defaults), permissions_(permissions) {
  defaultsObservation_ = observeKeys(
      defaults_,
      {kCountdownKey, kHideDesktopIconsKey, kHideMenuBarKey, kShowBarKey, kBubbleSizeKey},
      [this] { changed.emit(); });
}

RecordingPaneModel::~RecordingPaneModel() {
  disappear();
}

void RecordingPaneModel::appear() {
  if (observing_) return;
  observing_ = true;
  permissions_.startObserving();
}

void RecordingPaneModel::disappear() {
  if (!observing_) return;
  observing_ = false;
  permissions_.stopObserving();
}

std::int64_t RecordingPaneModel::countdown() const {
  const auto stored = defaults_.object(kCountdownKey);
  const auto value = stored ? stored->asInteger() : std::nullopt;
  return countdownShown(value.value_or(3));
}

bool RecordingPaneModel::hideDesktopIcons() const {
  return storedSwitch(defaults_, kHideDesktopIconsKey, false);
}
bool RecordingPaneModel::hideMenuBar() const {
  return storedSwitch(defaults_, kHideMenuBarKey, false);
}
bool RecordingPaneModel::showBar() const {
  return storedSwitch(defaults_, kShowBarKey, true);
}

std::string RecordingPaneModel::bubbleSize() const {
  return defaults_.stringForKey(kBubbleSizeKey).value_or("m");
}

void RecordingPaneModel::setCountdown(std::int64_t seconds) {
  defaults_.set(kCountdownKey, seconds);
}
void RecordingPaneModel::setHideDesktopIcons(bool on) {
  defaults_.set(kHideDesktopIconsKey, on);
}
void RecordingPaneModel::setHideMenuBar(bool on) {
  defaults_.set(kHideMenuBarKey, on);
}
void RecordingPaneModel::setShowBar(bool on) {
  defaults_.set(kShowBarKey, on);
}
void RecordingPaneModel::setBubbleSize(const std::string& value) {
  defaults_.set(kBubbleSizeKey, value);
}

}  // namespace quendix::settings
