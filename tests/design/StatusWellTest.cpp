#include <gtest/gtest.h>

#include "design/StatusWell.h"

namespace quendix::design {
namespace {

TEST(StatusWellTest, EachStateHasItsGlyphAndTile) {
  const HUDPalette& hud = HUDPalette::dark();
  struct Case {
    StatusWellState state;
    std::optional<HUDIcon> glyph;
    double size, lineWidth;
    Color glyphColor, fill;
  };
  const Case cases[] = {
      {StatusWellState::icon(HUDIcon::mic), HUDIcon::mic, 16, 1.75, hud.fg2, hud.seg},
      {StatusWellState::attention(HUDIcon::camera), HUDIcon::camera, 16, 1.75, hud.warn,
       hud.warnBg},
      {StatusWellState::waiting(), std::nullopt, 14, 2, hud.muted, hud.seg},
      {StatusWellState::done(), HUDIcon::check, 14, 3, hud.ok, hud.okBg},
  };
  for (const auto& c : cases) {
    const StatusWellLook look = statusWellLook(hud, c.state);
    EXPECT_EQ(look.glyph, c.glyph);
    EXPECT_DOUBLE_EQ(look.glyphSize, c.size);
    EXPECT_DOUBLE_EQ(look.lineWidth, c.lineWidth);
    EXPECT_EQ(look.glyphColor, c.glyphColor);
    EXPECT_EQ(look.fill, c.fill);
  }
}

TEST(StatusWellTest, StatesAreEqualByKindAndIcon) {
  EXPECT_EQ(StatusWellState::done(), StatusWellState::done());
  EXPECT_EQ(StatusWellState::attention(HUDIcon::mic), StatusWellState::attention(HUDIcon::mic));
  EXPECT_NE(StatusWellState::attention(HUDIcon::mic), StatusWellState::attention(HUDIcon::camera));
  EXPECT_NE(StatusWellState::attention(HUDIcon::mic), StatusWellState::icon(HUDIcon::mic));
  EXPECT_NE(StatusWellState::done(), StatusWellState::waiting());
}

TEST(InfoButtonTest, GlyphIsForegroundWhileHoveredOrOpen) {
  const HUDPalette& hud = HUDPalette::light();
  EXPECT_EQ(infoButtonGlyphColor(hud, false, false), hud.muted);
  EXPECT_EQ(infoButtonGlyphColor(hud, false, true), hud.fg);
  EXPECT_EQ(infoButtonGlyphColor(hud, true, false), hud.fg);
}

}  // namespace
}  // namespace quendix::design
