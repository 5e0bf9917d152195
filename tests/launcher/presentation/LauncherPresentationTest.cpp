#include <gtest/gtest.h>

#include "launcher/presentation/LauncherPresentation.h"

namespace quendix::launcher {
namespace {

using design::BannerKind;
using design::HUDIcon;
using design::HUDNoteTone;
using design::HUDPalette;

TEST(LauncherBannerLookTest, ToneAndColourByKindLockForEveryPermission) {
  const HUDPalette& hud = HUDPalette::dark();
  struct Case {
    const char* id;
    BannerKind kind;
    LauncherBannerLook look;
  };
  const Case cases[] = {
      {"offline", BannerKind::info, {HUDNoteTone::info, HUDIcon::alertCircle, hud.info}},
      {"update", BannerKind::success, {HUDNoteTone::info, HUDIcon::alertCircle, hud.info}},
      {"disk", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::warning, hud.warn}},
      {"startErr", BannerKind::error, {HUDNoteTone::danger, HUDIcon::alertCircle, hud.danger}},
      {"permission.screen", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::lock, hud.warn}},
      {"permission.input", BannerKind::info, {HUDNoteTone::info, HUDIcon::lock, hud.info}},
      {"permission.accessibility", BannerKind::error,
       {HUDNoteTone::danger, HUDIcon::lock, hud.danger}},
      // Only the prefix counts: a device notice about a permission is not one.
      {"device.camera", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::warning, hud.warn}},
      {"Permission.screen", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::warning, hud.warn}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcherBannerLook(c.id, c.kind, hud), c.look) << c.id;
  }
}

TEST(LauncherSetupTextsTest, CountsAndSpokenRows) {
  EXPECT_EQ(setupStepsLeftText(0), "0 steps left. Each one takes a few seconds.");
  EXPECT_EQ(setupStepsLeftText(1), "1 step left. Each one takes a few seconds.");
  EXPECT_EQ(setupStepsLeftText(4), "4 steps left. Each one takes a few seconds.");
  EXPECT_EQ(setupFooterText("System Settings"),
            "Each Allow opens the right page of System Settings. This list updates by itself.");
  EXPECT_EQ(setupStepSpokenLabel("Screen Recording", true), "Screen Recording, done");
  EXPECT_EQ(setupStepSpokenLabel("Screen Recording", false), "Screen Recording, to do");
}

}  // namespace
}  // namespace quendix::launcher
