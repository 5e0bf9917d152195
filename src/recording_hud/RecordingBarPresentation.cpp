#include "recording_hud/RecordingBarPresentation.h"

#include "recording_hud/RecordingUIComponents.h"
#include "shell/ShellConfirm.h"

namespace quendix::hud {

namespace {

using design::HUDIcon;
using Kind = design::HUDButtonStyle::Kind;

std::string unit(int value, const char* singular, const char* plural) {
  return std::to_string(value) + " " + (value == 1 ? singular : plural);
}

BarPresentation::Row issueRow(const RecordingBarIssue& issue) {
  BarPresentation::Row row;
  row.id = issue.id;
  row.title = issue.title;
  if (issue.id == RecordingBarModel::captureIssueId) {
    row.isCapture = true;
    row.tone = design::HUDNoteTone::danger;
    row.icon = HUDIcon::alertCircle;
    row.iconTone = BarTone::danger;
    row.titleSemibold = true;
    row.buttons.push_back(
        {RecordingBarIssueButton::primary, issue.primaryTitle.value_or(""), Kind::primary, true});
    if (issue.secondaryTitle) {
      row.buttons.push_back(
          {RecordingBarIssueButton::secondary, *issue.secondaryTitle, Kind::outline, false});
    }
    if (issue.tertiaryTitle) {
      row.buttons.push_back(
          {RecordingBarIssueButton::tertiary, *issue.tertiaryTitle, Kind::dangerText, false});
    }
    return row;
  }
  const bool isError = issue.kind == design::BannerKind::error;
  row.tone = isError ? design::HUDNoteTone::danger : design::HUDNoteTone::warn;
  row.icon = issue.kind == design::BannerKind::info ? HUDIcon::alertCircle : HUDIcon::warning;
  row.iconTone = isError ? BarTone::danger : BarTone::warn;
  row.titleSemibold = issue.detail.has_value();
  row.detail = issue.detail;
  if (issue.primaryTitle) {
    row.buttons.push_back(
        {RecordingBarIssueButton::primary, *issue.primaryTitle, Kind::outline, false});
  }
  if (issue.secondaryTitle) {
    row.buttons.push_back(
        {RecordingBarIssueButton::secondary, *issue.secondaryTitle, Kind::outline, false});
  }
  return row;
}

}  // namespace

std::string spokenDuration(int seconds) {
  if (seconds < 1) seconds = 0;
  const int hours = seconds / 3600;
  const int minutes = (seconds % 3600) / 60;
  const int rest = seconds % 60;
  std::vector<std::string> parts;
  if (hours > 0) parts.push_back(unit(hours, "hour", "hours"));
  if (hours > 0 || minutes > 0) parts.push_back(unit(minutes, "minute", "minutes"));
  parts.push_back(unit(rest, "second", "seconds"));
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

BarPresentation presentBar(const RecordingBarModel& model,
                           const std::vector<ShortcutBinding>& bindings) {
  BarPresentation p;
  const int seconds = model.seconds.value();
  const bool paused = model.isPaused.value();
  const bool saving = model.isSaving.value();
  const bool busy = model.isBusy.value();
  const auto untilLimit = model.secondsUntilLimit.value();
  const auto issues = model.issues.value();

  p.layout = model.isCaptureStopped() ? BarPresentation::Layout::captureStopped
                                      : BarPresentation::Layout::normal;
  for (const auto& issue : issues) {
    p.rows.push_back(issueRow(issue));
    if (p.rows.back().isCapture) {
      p.rows.back().detail = "Everything up to " + ShellConfirm::formatDuration(seconds) +
                             " is kept. Choose what to do next.";
    }
  }
  if (auto notice = model.limitNotice.value()) {
    BarPresentation::Row row;
    row.isNotice = true;
    row.tone = design::HUDNoteTone::warn;
    row.icon = HUDIcon::clock;
    row.iconTone = BarTone::warn;
    row.title = *notice;
    row.buttons.push_back({RecordingBarIssueButton::primary, "OK", Kind::outline, false});
    p.rows.push_back(std::move(row));
  }

  p.showsPausedLayer = paused;
  p.showsLiveDot = !saving;
  p.clockText = untilLimit ? ShellConfirm::formatDuration(*untilLimit) + " left"
                           : ShellConfirm::formatDuration(seconds);
  p.clockTone = saving ? BarTone::muted : (untilLimit ? BarTone::warn : BarTone::fg);
  p.pausedText = "Paused \u00B7 " + ShellConfirm::formatDuration(seconds);
  if (model.microphoneLost.value()) {
    p.micPart = BarPresentation::MicPart::noMic;
  } else if (model.isMicrophoneOn.value()) {
    p.micPart = BarPresentation::MicPart::levelBars;
    p.levelBarsActive = !paused;
  }
  p.deviceName = model.deviceName.value();
  p.speaksMicrophoneLevel = model.isMicrophoneOn.value() && !paused && !saving;
  const std::string spoken = spokenDuration(untilLimit ? *untilLimit : seconds);
  if (untilLimit) {
    p.spokenLabel = "Recording stops in " + spoken;
  } else {
    p.spokenLabel = (paused ? "Paused, recording time " : "Recording time, ") + spoken;
  }

  const bool controlsEnabled = !saving && !busy;
  const std::string pauseName = paused ? "Resume" : "Pause";
  p.pauseResume = {true,
                   controlsEnabled,
                   paused ? HUDIcon::play : HUDIcon::pause,
                   shortcutTooltip(pauseName, bindings, ShortcutAction::pauseResumeRecording),
                   pauseName,
                   false,
                   paused};
  p.restart = {!p.deviceName.has_value(), controlsEnabled, HUDIcon::restart, "Restart\u2026",
               "Restart\u2026", false, false};
  p.remove = {true,
              controlsEnabled,
              HUDIcon::trash,
              "Delete recording\u2026",
              "Delete recording\u2026",
              model.confirmation.value() == RecordingBarConfirmation::cancel,
              false};
  p.notes = {true,
             !saving,
             HUDIcon::notes,
             shortcutTooltip("Notes", bindings, ShortcutAction::toggleSpeakerNotes),
             "Notes",
             model.isNotesVisible.value(),
             false};
  const bool previewVisible = model.isCameraPreviewVisible.value();
  const std::string cameraLabel = previewVisible ? "Hide camera preview" : "Show camera preview";
  p.cameraPreview = {model.isCameraOn.value() && !model.cameraLost.value(),
                     !saving,
                     HUDIcon::camera,
                     cameraLabel,
                     cameraLabel,
                     previewVisible,
                     false};

  p.stop.showsSpinner = saving;
  p.stop.title = saving ? "Saving\u2026" : "Stop";
  p.stop.disabledOpacity = saving ? 1.0 : 0.4;
  p.stop.enabled = p.layout == BarPresentation::Layout::normal && controlsEnabled;
  p.stop.tooltip = shortcutTooltip("Stop and upload", bindings, ShortcutAction::completeRecording);
  return p;
}

void pressBarKey(const RecordingBarModel& model, HUDKey key) {
  if (key == HUDKey::escape) {
    model.onEndFocus();
    return;
  }
  if (model.isCaptureStopped()) {
    model.onIssueAction(RecordingBarModel::captureIssueId, RecordingBarIssueButton::primary);
  }
}

ConfirmPresentation presentConfirmation(const RecordingBarModel& model) {
  ConfirmPresentation p;
  p.isRestart = model.confirmation.value() == RecordingBarConfirmation::restart;
  p.title = p.isRestart ? "Restart recording?" : "Delete this recording?";
  p.body = p.isRestart ? "What you\u2019ve recorded so far is deleted." : "It can\u2019t be recovered.";
  p.keepTitle = "Keep recording";
  p.confirmTitle = p.isRestart ? "Restart" : "Delete";
  p.confirmKind = p.isRestart ? Kind::outline : Kind::destructive;
  p.buttonsEnabled = !model.isBusy.value();
  return p;
}

void pressConfirmKey(const RecordingBarModel& model, HUDKey /*key*/) {
  if (model.isBusy.value()) return;
  model.onDismissConfirmation();
}

void pressConfirm(const RecordingBarModel& model) {
  if (model.isBusy.value()) return;
  model.onConfirm(model.confirmation.value() == RecordingBarConfirmation::restart
                      ? RecordingBarConfirmation::restart
                      : RecordingBarConfirmation::cancel);
}

}  // namespace quendix::hud
