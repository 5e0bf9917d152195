#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design/LevelBars.h"
#include "design/PercentText.h"
#include "design/Switch.h"

namespace quendix::design {
namespace {

int litCount(std::size_t bars, float level, bool active) {
  int lit = 0;
  for (std::size_t i = 0; i < bars; ++i) lit += levelBarLit(i, bars, level, active) ? 1 : 0;
  return lit;
}

TEST(LevelBarsTest, LevelLightsBarsFromTheLeftAtSinglePrecisionSteps) {
  struct Case {
    std::size_t bars;
    float level;
    bool active;
    int lit;
  };
  const Case cases[] = {
      {4, 0.4f, true, 2}, {4, std::nextafter(0.2f, 0.0f), true, 0},
      {4, 0.2f, true, 1}, {4, 0.0f, true, 0},
      {4, 1.0f, true, 4}, {4, 1.0f, false, 0},
      {5, 0.5f, true, 3}, {5, 0.5f, false, 0},
      {0, 1.0f, true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(litCount(c.bars, c.level, c.active), c.lit) << c.bars << " " << c.level;
  // Lit bars are left of unlit ones.
  EXPECT_TRUE(levelBarLit(0, 4, 0.45f, true));
  EXPECT_FALSE(levelBarLit(2, 4, 0.45f, true));
  EXPECT_EQ(levelBarColor(HUDPalette::dark(), true), HUDPalette::dark().ok);
  EXPECT_EQ(levelBarColor(HUDPalette::dark(), false), HUDPalette::dark().hair);
}

TEST(LevelBarsTest, WidthIsTheBarsAndTheirSpacing) {
  EXPECT_DOUBLE_EQ(levelBarsWidth(0), 0);
  EXPECT_DOUBLE_EQ(levelBarsWidth(1), 3);
  EXPECT_DOUBLE_EQ(levelBarsWidth(4), 18);
  EXPECT_DOUBLE_EQ(levelBarsWidth(5), 23);
}

TEST(LevelBarsTest, SpokenPercentIsWhole) {
  EXPECT_EQ(levelBarsSpokenPercent(0.42f), 42);
  EXPECT_EQ(levelBarsSpokenPercent(0.0f), 0);
  EXPECT_EQ(levelBarsSpokenPercent(1.0f), 100);
  EXPECT_EQ(levelBarsSpokenPercent(0.456f), 46);
}

TEST(LevelBarsTest, SpokenMicrophoneLevelBySinglePrecisionThresholds) {
  struct Case {
    float level;
    bool on;
    const char* spoken;
  };
  for (const auto& c :
       {Case{0.149f, true, "Microphone level low"}, Case{0.15f, true, "Microphone level medium"},
        Case{0.499f, true, "Microphone level medium"}, Case{0.5f, true, "Microphone level high"},
        Case{1.0f, true, "Microphone level high"}, Case{0.0f, true, "Microphone level low"},
        Case{0.7f, false, ""}})
    EXPECT_EQ(microphoneLevelSpokenValue(c.level, c.on), c.spoken) << c.level << " " << c.on;
}

TEST(PercentTextTest, EachLocaleWritesItsOwnForm) {
  struct Case {
    double fraction;
    const char* locale;
    const char* text;
  };
  for (const auto& c : {
           Case{0.42, "en_US", "42%"},
           Case{0.42, "de_DE.UTF-8", "42\u00a0%"},
           Case{0.42, "tr_TR", "%42"},
           Case{0.125, "en_US", "12%"},  // half to even
           Case{0.375, "en_US", "38%"},
           Case{std::numeric_limits<double>::quiet_NaN(), "en_US", "0%"},
       })
    EXPECT_EQ(percentText(c.fraction, c.locale), c.text) << c.fraction << " " << c.locale;
}

TEST(SwitchTest, TrackAndKnobFollowTheValue) {
  const HUDPalette& hud = HUDPalette::light();
  EXPECT_EQ(switchTrackColor(hud, true), hud.primary);
  EXPECT_EQ(switchTrackColor(hud, false), hud.switchOff);
  // Flush with the padding at either end of the 34 px track.
  EXPECT_DOUBLE_EQ(switchKnobX(0), 2);
  EXPECT_DOUBLE_EQ(switchKnobX(1), 16);
  EXPECT_EQ(switchSpokenValue(true), "On");
  EXPECT_EQ(switchSpokenValue(false), "Off");
  EXPECT_DOUBLE_EQ(hudControlOpacity(false), 0.4);
}

}  // namespace
}  // namespace quendix::design
