#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/Components.h"
#include "foundation/Published.h"
#include "recording_hud/RecordingUIComponents.h"
#include "shell/ShortcutManager.h"

namespace quendix::hud {

using quendix::RecordingBarConfirmation;

// Which button of an issue row was pressed.
enum class RecordingBarIssueButton { primary, secondary, tertiary };

// One problem row above the bar. The id is unique in the bar's list.
struct RecordingBarIssue {
  std::string id{};
  design::BannerKind kind = design::BannerKind::info;
  std::string title{};
  std::optional<std::string> detail{};
  std::optional<std::string> primaryTitle{};
  std::optional<std::string> secondaryTitle{};
  std::optional<std::string> tertiaryTitle{};
  bool operator==(const RecordingBarIssue&) const = default;
};

// What the recording bar and its confirmation draw, and the callbacks they
// fire. The controller writes every field on the main thread; the views
// only read.
class RecordingBarModel {
 public:
  static constexpr const char* captureIssueId = "capture";

  Published<int> seconds{0};
  Published<bool> isPaused{false};
  Published<bool> isSaving{false};
  Published<bool> isBusy{false};
  Published<std::optional<std::string>> limitNotice;
  Published<std::optional<int>> secondsUntilLimit;
  Published<std::vector<RecordingBarIssue>> issues;
  Published<std::optional<RecordingBarConfirmation>> confirmation;
  Published<bool> isMicrophoneOn{false};
  Published<bool> microphoneLost{false};
  Published<bool> isCameraOn{false};
  Published<bool> cameraLost{false};
  Published<bool> isCameraPreviewVisible{true};
  Published<bool> isNotesVisible{false};
  Published<std::optional<std::string>> deviceName;

  // Observed by the level bars alone, so level changes redraw only them.
  LevelMeterModel micLevel;

  std::function<void()> onPauseResume = [] {};
  std::function<void()> onAskRestart = [] {};
  std::function<void()> onAskDelete = [] {};
  std::function<void(RecordingBarConfirmation)> onConfirm = [](RecordingBarConfirmation) {};
  std::function<void()> onDismissConfirmation = [] {};
  std::function<void()> onStop = [] {};
  std::function<void()> onNotes = [] {};
  std::function<void()> onToggleCameraPreview = [] {};
  std::function<void()> onDismissLimitNotice = [] {};
  std::function<void(const std::string&, RecordingBarIssueButton)> onIssueAction =
      [](const std::string&, RecordingBarIssueButton) {};
  std::function<void()> onEndFocus = [] {};

  // A row with the id "capture" (exactly) is in the list.
  bool isCaptureStopped() const;
};

}  // namespace quendix::hud
