#include <gtest/gtest.h>

#include "design/FieldChrome.h"

namespace quendix::design {
namespace {

TEST(FieldChromeTest, InvalidThenFocusedThenHoveredThenAtRest) {
  const HUDPalette& hud = HUDPalette::darkIncreasedContrast();
  struct Case {
    bool focused, invalid, hovering;
    Color color;
    double width;
  };
  const Case cases[] = {
      {true, true, true, hud.danger, 2},      {false, true, false, hud.danger, 2},
      {false, true, true, hud.danger, 2},     {true, false, true, hud.focusRing, 2},
      {true, false, false, hud.focusRing, 2}, {false, false, true, hud.faint, 1},
      {false, false, false, hud.cborder, 1},
  };
  for (const auto& c : cases) {
    const HUDFieldChromeBorder b = hudFieldChromeBorder(hud, c.focused, c.invalid, c.hovering);
    EXPECT_EQ(b.color, c.color) << c.focused << c.invalid << c.hovering;
    EXPECT_EQ(b.width, c.width) << c.focused << c.invalid << c.hovering;
  }
}

TEST(FieldChromeTest, InformationAndErrorShareTheIconNotTheColours) {
  const HUDPalette& hud = HUDPalette::light();
  const HUDBannerStyle info = hudBannerStyle(BannerKind::info, hud);
  const HUDBannerStyle error = hudBannerStyle(BannerKind::error, hud);
  EXPECT_EQ(info.icon, HUDIcon::alertCircle);
  EXPECT_EQ(error.icon, HUDIcon::alertCircle);
  EXPECT_EQ(info.tone, HUDNoteTone::info);
  EXPECT_EQ(error.tone, HUDNoteTone::danger);
  EXPECT_EQ(info.iconColor, hud.info);
  EXPECT_EQ(error.iconColor, hud.danger);
  EXPECT_EQ(hudBannerStyle(BannerKind::success, hud).tone, HUDNoteTone::ok);
  EXPECT_EQ(hudBannerStyle(BannerKind::warning, hud).icon, HUDIcon::warning);
}

}  // namespace
}  // namespace quendix::design
