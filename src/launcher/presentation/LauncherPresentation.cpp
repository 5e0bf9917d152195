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

std::string setupFooterText(std::string_view settingsAppName) {
  return "Each Allow opens the right page of " + std::string(settingsAppName) +
         ". This list updates by itself.";
}

std::string setupStepSpokenLabel(std::string_view title, bool isDone) {
  return std::string(title) + (isDone ? ", done" : ", to do");
}

std::string launcherRowSpokenLabel(std::string_view label, std::string_view value) {
  return std::string(label) + ": " + std::string(value);
}

}  // namespace quendix::launcher
