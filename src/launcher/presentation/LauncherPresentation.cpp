#include "launcher/presentation/LauncherPresentation.h"

namespace quendix::launcher {

using design::BannerKind;
using design::HUDIcon;
using design::HUDNoteTone;

LauncherBannerLook launcherBannerLook(std::string_view bannerID, BannerKind kind,
                                      const design::HUDPalette& hud) {
  LauncherBannerLook look{HUDNoteTone::info, HUDIcon::alertCircle, hud.info};
  switch (kind) {
    case BannerKind::info:
    case BannerKind::success:
      break;
    case BannerKind::warning:
      look = {HUDNoteTone::warn, HUDIcon::warning, hud.warn};
      break;
    case BannerKind::error:
      look = {HUDNoteTone::danger, HUDIcon::alertCircle, hud.danger};
      break;
  }
  if (bannerID.starts_with("permission.")) look.icon = HUDIcon::lock;
  return look;
}

std::string setupStepsLeftText(int remaining) {
  const std::string count = std::to_string(remaining);
  return count + (remaining == 1 ? " step left." : " steps left.") +
         " Each one takes a few seconds.";
}

std::string setupStepSpokenLabel(std::string_view title, bool isDone) {
  return std::string(title) + (isDone ? ", done" : ", to do");
}

std::string launcherRowSpokenLabel(std::string_view label, std::string_view value) {
  return std::string(label) + ": " + std::string(value);
}

LauncherContent launcherContent(LauncherGate gate, LauncherPage page) {
  switch (gate) {
    case LauncherGate::signedOut:
      return LauncherContent::signedOut;
    case LauncherGate::setupIncomplete:
      return LauncherContent::setup;
    case LauncherGate::ready:
      break;
  }
  return page == LauncherPage::picker ? LauncherContent::picker : LauncherContent::main;
}

StartButtonPresentation startButtonPresentation(const std::optional<std::string>& disabledReason,
                                                bool isStarting, bool needsWindowChoice) {
  StartButtonPresentation p;
  p.title = needsWindowChoice ? "Choose window\u2026" : "Start recording";
  p.mark = isStarting          ? StartButtonPresentation::Mark::spinner
           : needsWindowChoice ? StartButtonPresentation::Mark::none
                               : StartButtonPresentation::Mark::recordDot;
  p.enabled = !disabledReason && !isStarting;
  p.press = needsWindowChoice ? StartButtonPresentation::Press::openPicker
                              : StartButtonPresentation::Press::start;
  p.spokenLabel = needsWindowChoice ? "Choose window" : "Start recording";
  p.spokenValue = isStarting ? "Starting" : "";
  p.spokenHint = disabledReason.value_or("");
  p.caption = disabledReason;
  return p;
}

StartButtonPresentation startButtonPresentation(const LauncherModel& model) {
  return startButtonPresentation(model.startDisabledReason.value(), model.isStarting.value(),
                                 model.needsWindowChoice());
}

LauncherHeaderTitle launcherHeaderTitle(LauncherGate gate, bool workspaceFailed,
                                        std::string_view workspaceValue) {
  if (gate != LauncherGate::ready) return LauncherHeaderTitle::productName;
  if (workspaceFailed && workspaceValue.empty()) return LauncherHeaderTitle::workspacesFailed;
  return LauncherHeaderTitle::workspaceButton;
}

bool workspaceShowsSkeleton(bool workspaceLoading, std::string_view workspaceValue) {
  return workspaceLoading && workspaceValue.empty();
}

std::string openShortcutSpokenLabel(std::string_view shortcut) {
  return std::string(shortcut) + " opens this";
}

SourceTilePresentation sourceTilePresentation(CaptureMode mode, int index) {
  static constexpr HUDIcon kIcons[] = {HUDIcon::display, HUDIcon::window, HUDIcon::area,
                                       HUDIcon::phone};
  SourceTilePresentation p{kIcons[static_cast<int>(mode)],
                           captureModeTitle(mode),
                           captureModeAccessibilityLabel(mode),
                           {},
                           index + 1};
  p.toolTip = p.spokenLabel + " (Ctrl+" + std::to_string(index + 1) + ")";
  return p;
}

std::optional<LauncherOption> selectedOption(const std::vector<LauncherOption>& options,
                                             std::string_view selected) {
  for (const auto& option : options) {
    if (option.id == selected) return option;
  }
  return std::nullopt;
}

SourceCardTexts displayCardTexts(const std::vector<LauncherOption>& displays,
                                 std::string_view selectedDisplay) {
  const auto display = selectedOption(displays, selectedDisplay);
  if (!display) return {"Display", std::nullopt};
  return {display->title, display->detail};
}

ChangeButtonState displayChangeButton(std::size_t displayCount, bool sourcesDisabled) {
  if (displayCount < 2) return {false, false};
  return {true, !sourcesDisabled};
}

ChangeButtonState deviceChangeButton(std::size_t deviceCount) {
  return {deviceCount >= 2, deviceCount >= 2};
}

WindowCardPresentation windowCardPresentation(const std::optional<LauncherWindowCard>& window,
                                              bool windowsLoading, std::string_view windowCaption) {
  WindowCardPresentation p;
  if (window) {
    p.which = WindowCardPresentation::Case::window;
    p.texts = {window->title, window->appName + " \u00B7 " + window->sizeText};
    // Placed even when empty.
    p.showsCaption = true;
  } else if (windowsLoading) {
    p.which = WindowCardPresentation::Case::loading;
    p.texts = {"Finding windows\u2026", std::nullopt, true, false};
  } else {
    p.which = WindowCardPresentation::Case::none;
    p.texts = {"No window chosen", std::nullopt, true, false};
    p.showsCaption = !windowCaption.empty();
  }
  return p;
}

SourceCardTexts areaCardTexts(const std::optional<std::string>& areaSize,
                              std::string_view areaCaption) {
  if (areaSize) return {*areaSize, std::string(areaCaption), false, true, 4};
  return {"No area selected", "Draw the part of the screen to record.", true, true, 4};
}

SourceCardTexts deviceCardTexts(const LauncherDeviceStatus& status,
                                const std::vector<LauncherOption>& devices,
                                std::string_view selectedDevice, std::string_view deviceKindName) {
  switch (status.kind) {
    case LauncherDeviceStatus::Kind::searching:
      return {status.caption, std::nullopt, true, true, 1};
    case LauncherDeviceStatus::Kind::problem:
      return {};
    case LauncherDeviceStatus::Kind::ready:
      break;
  }
  const auto device = selectedOption(devices, selectedDevice);
  return {device ? device->title : std::string(deviceKindName), "Connected with a cable"};
}

namespace {

std::optional<std::string> firstPart(const std::optional<std::string>& detail) {
  if (!detail) return std::nullopt;
  const auto cut = detail->find(" \u00B7 ");
  return cut == std::string::npos ? *detail : detail->substr(0, cut);
}

}  // namespace

std::vector<MenuEntry> launcherMenuEntries(LauncherMenuKind kind,
                                           const std::vector<LauncherOption>& options,
                                           std::string_view selected,
                                           std::function<void(const std::string&)> choose) {
  const bool separatesOff =
      kind == LauncherMenuKind::microphone || kind == LauncherMenuKind::camera;
  std::vector<MenuEntry> entries;
  for (const auto& option : options) {
    if (separatesOff && option.id == "off") entries.push_back(MenuEntry::separator());
    MenuEntry entry;
    entry.title = option.title;
    entry.isChecked = option.id == selected;
    if (kind == LauncherMenuKind::microphone) entry.detail = option.detail;
    if (kind == LauncherMenuKind::display) entry.detail = firstPart(option.detail);
    entry.action = [choose, id = option.id] {
      if (choose) choose(id);
    };
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string microphoneRowValue(const std::vector<LauncherOption>& microphones,
                               std::string_view selected) {
  const auto option = selectedOption(microphones, selected);
  return option ? option->title : "No microphone";
}

std::string cameraRowValue(const std::vector<LauncherOption>& cameras, std::string_view selected) {
  const auto option = selectedOption(cameras, selected);
  return option ? option->title : "No camera";
}

SystemAudioSubtitle systemAudioSubtitle(const std::optional<std::string>& caption) {
  if (caption) return {"Use headphones to record it on its own", true};
  return {"Sound from apps and videos", false};
}

SetupStepsPresentation setupStepsPresentation(const std::vector<LauncherSetupStep>& steps) {
  SetupStepsPresentation p;
  for (const auto& step : steps) {
    if (step.isDone) continue;
    ++p.remaining;
    if (!p.currentStepID) p.currentStepID = step.id;
  }
  return p;
}

}  // namespace quendix::launcher
