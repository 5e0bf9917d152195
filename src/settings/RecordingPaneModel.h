#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "foundation/Subscription.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::settings {

// The permission rows' model as the Recording pane needs it: it refreshes
// the statuses while at least one view observes it (the setup window's
// SetupPermissionsModel).
class PermissionObserving {
 public:
  virtual ~PermissionObserving() = default;
  virtual void startObserving() = 0;
  virtual void stopObserving() = 0;
};

// The Recording pane: countdown, the two hide switches, the recording bar,
// the camera bubble's size, and the permission rows, observed while the pane
// is on screen. Main thread only.
class RecordingPaneModel {
 public:
  static constexpr const char* kCountdownKey = "countDownTimer";
  static constexpr const char* kHideDesktopIconsKey = "hideDesktopIcons";
  static constexpr const char* kHideMenuBarKey = "hideMenuBarInRecording";
  static constexpr const char* kShowBarKey = "showRecordingBarOnStart";
  static constexpr const char* kBubbleSizeKey = "cameraPreviewSize";

  // The select's options, in order: Off and three lengths in seconds.
  static const std::vector<std::int64_t>& countdownOptions();
  static std::string countdownTitle(std::int64_t seconds);
  // What the select shows for a stored value: the value when it is an
  // option, else 5 below 6 (negatives too) and 10 from 6 up.
  static std::int64_t countdownShown(std::int64_t stored);

  struct BubbleChip {
    std::string value;  // "s", "m", "l"
    std::string title;  // "S", "M", "L"
  };
  static const std::vector<BubbleChip>& bubbleChips();
  // The chip of a stored size; none for a value that is not a chip's.
  static std::optional<std::size_t> selectedBubbleChip(const std::string& stored);

  RecordingPaneModel(UserDefaults& defaults, PermissionObserving& permissions);
  // Stops observing if the pane goes without disappearing.
  ~RecordingPaneModel();
  RecordingPaneModel(const RecordingPaneModel&) = delete;
  RecordingPaneModel& operator=(const RecordingPaneModel&) = delete;

  // The pane comes on / leaves the screen: the permission model is observed
  // exactly while it is shown.
  void appear();
  void disappear();

  std::int64_t countdown() const;  // as shown
  bool hideDesktopIcons() const;
  bool hideMenuBar() const;
  bool showBar() const;
  std::string bubbleSize() const;  // as stored

  void setCountdown(std::int64_t seconds);
  void setHideDesktopIcons(bool on);
  void setHideMenuBar(bool on);
  void setShowBar(bool on);
  void setBubbleSize(const std::string& value);

  // After a change of one of the pane's settings, wherever it was made.
  Signal<> changed;

 private:
  UserDefaults& defaults_;
  PermissionObserving& permissions_;
  bool observing_ = false;
  Subscription defaultsObservation_;
};

}  // namespace quendix::settings
