#pragma once

#include <string>
#include <string_view>

#include "design/Color.h"
#include "design/Components.h"
#include "design/HUDIcon.h"
#include "design/HUDPalette.h"
#include "design/NoteBox.h"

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

// The footer line of the setup page; `settingsAppName` names the desktop's
// settings program.
std::string setupFooterText(std::string_view settingsAppName);

// The spoken name of a setup step's row: its title and whether it is done.
std::string setupStepSpokenLabel(std::string_view title, bool isDone);

// The menu row's spoken name: "Microphone: Built-in Audio".
std::string launcherRowSpokenLabel(std::string_view label, std::string_view value);

// The name standing for the desktop's settings program in the launcher's
// texts.
inline constexpr std::string_view kSystemSettingsAppName = "System Settings";

}  // namespace quendix::launcher
