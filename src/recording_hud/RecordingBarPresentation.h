#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/HUDButtonStyle.h"
#include "design/HUDIcon.h"
#include "design/NoteBox.h"
#include "recording_hud/RecordingBarModel.h"
#include "shell/ShortcutBinding.h"

namespace quendix::hud {

// The palette colour a text or glyph of the bar is drawn in.
enum class BarTone { fg, fg2, muted, faint, warn, danger };

// What the recording bar shows for one state of its model; the widget
// draws exactly this.
struct BarPresentation {
  enum class Layout { normal, captureStopped };
  enum class MicPart { none, levelBars, noMic };

  struct IconButton {
    bool shown = true;
    bool enabled = true;
    design::HUDIcon icon = design::HUDIcon::pause;
    std::string tooltip;
    std::string spokenLabel;
    bool selected = false;
    bool prominent = false;
  };
  struct StopButton {
    bool enabled = true;
    bool showsSpinner = false;
    std::string title;
    double disabledOpacity = 0.4;
    std::string tooltip;
  };
  struct RowButton {
    RecordingBarIssueButton which = RecordingBarIssueButton::primary;
    std::string title;
    design::HUDButtonStyle::Kind kind = design::HUDButtonStyle::Kind::outline;
    bool isDefault = false;  // bound to Return
  };
  struct Row {
    std::string id;  // the issue's id; empty for the limit notice
    bool isCapture = false;
    bool isNotice = false;
    design::HUDNoteTone tone = design::HUDNoteTone::warn;
    design::HUDIcon icon = design::HUDIcon::warning;
    BarTone iconTone = BarTone::warn;
    std::string title;
    bool titleSemibold = false;
    // The capture row's is the kept-time sentence, never the issue's own.
    std::optional<std::string> detail;
    std::vector<RowButton> buttons;
  };

  Layout layout = Layout::normal;
  std::vector<Row> rows;

  // Status cluster: the live layer or the paused layer is visible.
  bool showsPausedLayer = false;
  bool showsLiveDot = true;
  std::string clockText;
  BarTone clockTone = BarTone::fg;
  std::string pausedText;
  MicPart micPart = MicPart::none;
  bool levelBarsActive = false;
  std::optional<std::string> deviceName;
  std::string spokenLabel;
  // The cluster speaks the microphone level as its value.
  bool speaksMicrophoneLevel = false;

  IconButton pauseResume, restart, remove, notes, cameraPreview;
  StopButton stop;
};

BarPresentation presentBar(const RecordingBarModel& model,
                           const std::vector<ShortcutBinding>& bindings);

// A spoken duration: "1 minute, 5 seconds"; leading zero units dropped,
// hours only from 3600 s on; below 1 counts as 0.
std::string spokenDuration(int seconds);

// The keys the bar and its popover answer.
enum class HUDKey { returnKey, escape };
// Escape gives the keyboard back; Return presses the capture row's primary
// button (when the capture stopped). Fires the model's callback.
void pressBarKey(const RecordingBarModel& model, HUDKey key);

// The confirmation popover.
struct ConfirmPresentation {
  bool isRestart = false;
  std::string title;
  std::string body;
  std::string keepTitle;
  std::string confirmTitle;
  design::HUDButtonStyle::Kind confirmKind = design::HUDButtonStyle::Kind::outline;
  bool buttonsEnabled = true;
};
ConfirmPresentation presentConfirmation(const RecordingBarModel& model);
// Return and Escape both keep recording; nothing while busy.
void pressConfirmKey(const RecordingBarModel& model, HUDKey key);
// The destructive button.
void pressConfirm(const RecordingBarModel& model);

}  // namespace quendix::hud
