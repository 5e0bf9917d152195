#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/Color.h"
#include "design/Components.h"
#include "design/HUDIcon.h"
#include "design/HUDPalette.h"
#include "design/NoteBox.h"
#include "launcher/LauncherModel.h"

namespace quendix::launcher {

// How one launcher notice looks. Tone and icon colour follow the kind alone
// (a success notice looks like an information notice); the icon is the lock
// for every permission notice, else the warning sign for warnings and the
// circled mark for the rest.
struct LauncherBannerLook {
  design::HUDNoteTone tone;
  design::HUDIcon icon;
  design::Color iconColor;

  friend bool operator==(const LauncherBannerLook&, const LauncherBannerLook&) = default;
};
LauncherBannerLook launcherBannerLook(std::string_view bannerID, design::BannerKind kind,
                                      const design::HUDPalette& hud);

// The setup page's sentence under its title, with the count of open steps.
std::string setupStepsLeftText(int remaining);

// The spoken name of a setup step's row: its title and whether it is done.
std::string setupStepSpokenLabel(std::string_view title, bool isDone);

// The menu row's spoken name: "Microphone: Built-in Audio".
std::string launcherRowSpokenLabel(std::string_view label, std::string_view value);

// What the panel shows: the picker only while ready on the picker page; the
// page is not looked at otherwise.
enum class LauncherContent { main, picker, signedOut, setup };
LauncherContent launcherContent(LauncherGate gate, LauncherPage page);

// The Start button in one state of the model.
struct StartButtonPresentation {
  enum class Mark { spinner, none, recordDot };
  enum class Press { start, openPicker };
  std::string title;
  Mark mark = Mark::recordDot;
  bool enabled = true;
  Press press = Press::start;
  std::string spokenLabel;
  std::string spokenValue;
  std::string spokenHint;
  // Shown under the button: why Start cannot be pressed.
  std::optional<std::string> caption;

  friend bool operator==(const StartButtonPresentation&, const StartButtonPresentation&) = default;
};
StartButtonPresentation startButtonPresentation(const std::optional<std::string>& disabledReason,
                                                bool isStarting, bool needsWindowChoice);
StartButtonPresentation startButtonPresentation(const LauncherModel& model);

// The header's title block.
enum class LauncherHeaderTitle { productName, workspacesFailed, workspaceButton };
LauncherHeaderTitle launcherHeaderTitle(LauncherGate gate, bool workspaceFailed,
                                        std::string_view workspaceValue);
// The workspace button shows a placeholder while the first list loads.
bool workspaceShowsSkeleton(bool workspaceLoading, std::string_view workspaceValue);

// The footer's hint: "Alt+Shift+R opens this".
std::string openShortcutSpokenLabel(std::string_view shortcut);

// A capture-mode tile.
struct SourceTilePresentation {
  design::HUDIcon icon;
  std::string title;
  std::string spokenLabel;
  std::string toolTip;  // "Display (Ctrl+1)"
  int keyDigit;         // Ctrl plus this digit
};
SourceTilePresentation sourceTilePresentation(CaptureMode mode, int index);

// The first option whose id is `selected`, if any.
std::optional<LauncherOption> selectedOption(const std::vector<LauncherOption>& options,
                                             std::string_view selected);

// A source card's texts.
struct SourceCardTexts {
  std::string title;
  std::optional<std::string> subtitle;
  // Muted regular title, else semibold in the foreground colour.
  bool mutedTitle = false;
  bool filled = true;
  int subtitleLines = 1;

  friend bool operator==(const SourceCardTexts&, const SourceCardTexts&) = default;
};

// The "Change" button of the display and device cards.
struct ChangeButtonState {
  // Invisible, unclickable and unspoken, but keeping its place.
  bool shown = false;
  bool enabled = false;

  friend bool operator==(const ChangeButtonState&, const ChangeButtonState&) = default;
};

SourceCardTexts displayCardTexts(const std::vector<LauncherOption>& displays,
                                 std::string_view selectedDisplay);
ChangeButtonState displayChangeButton(std::size_t displayCount, bool sourcesDisabled);
ChangeButtonState deviceChangeButton(std::size_t deviceCount);

// The window card: the chosen window, the search for windows, or nothing
// chosen; whether the caption goes under it.
struct WindowCardPresentation {
  enum class Case { window, loading, none };
  Case which = Case::none;
  SourceCardTexts texts;
  bool showsCaption = false;
};
WindowCardPresentation windowCardPresentation(const std::optional<LauncherWindowCard>& window,
                                              bool windowsLoading, std::string_view windowCaption);

SourceCardTexts areaCardTexts(const std::optional<std::string>& areaSize,
                              std::string_view areaCaption);

// The device card: searching (the caption as title), a problem (the banner
// instead of a card) or ready.
SourceCardTexts deviceCardTexts(const LauncherDeviceStatus& status,
                                const std::vector<LauncherOption>& devices,
                                std::string_view selectedDevice, std::string_view deviceKindName);

// The menus of the launcher's choices: one entry per option, in order.
// Microphone and camera set their "off" option apart with a separator;
// only the microphone and display entries carry a detail, the display's
// cut at its first " · ". Choosing an entry calls `choose` with its id.
enum class LauncherMenuKind { microphone, camera, device, display };
std::vector<MenuEntry> launcherMenuEntries(LauncherMenuKind kind,
                                           const std::vector<LauncherOption>& options,
                                           std::string_view selected,
                                           std::function<void(const std::string&)> choose);

// The microphone or camera menu row's value: the chosen option's title, or
// "No microphone" / "No camera".
std::string microphoneRowValue(const std::vector<LauncherOption>& microphones,
                               std::string_view selected);
std::string cameraRowValue(const std::vector<LauncherOption>& cameras, std::string_view selected);

// The app-sound row's subtitle: the headphones warning (in `warn`) while a
// caption is set, else the plain line (in `muted`).
struct SystemAudioSubtitle {
  std::string text;
  bool warns = false;
};
SystemAudioSubtitle systemAudioSubtitle(const std::optional<std::string>& caption);

// The setup page's counts: open steps and the first of them.
struct SetupStepsPresentation {
  int remaining = 0;
  std::optional<std::string> currentStepID;
};
SetupStepsPresentation setupStepsPresentation(const std::vector<LauncherSetupStep>& steps);

}  // namespace quendix::launcher
