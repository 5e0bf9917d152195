#include <gtest/gtest.h>

#include "design/HUDContrast.h"
#include "design/HUDPalette.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/fake/FakeAppearance.h"

namespace quendix::design {
namespace {

using Treatment = HUDPalette::Treatment;

TEST(HUDPaletteTest, ChoiceFollowsSchemeAndContrast) {
  struct Case {
    ColorScheme scheme;
    bool increased;
    const HUDPalette* palette;
    Treatment treatment;
    ColorScheme drawnIn;
  };
  const Case cases[] = {
      {ColorScheme::dark, true, &HUDPalette::darkIncreasedContrast(), Treatment::t3,
       ColorScheme::light},
      {ColorScheme::dark, false, &HUDPalette::dark(), Treatment::t1, ColorScheme::dark},
      {ColorScheme::light, true, &HUDPalette::lightIncreasedContrast(), Treatment::light,
       ColorScheme::light},
      {ColorScheme::light, false, &HUDPalette::light(), Treatment::light, ColorScheme::light},
  };
  for (const auto& c : cases) {
    const HUDPalette& p = HUDPalette::resolve(c.scheme, c.increased);
    EXPECT_EQ(&p, c.palette);
    EXPECT_EQ(p.treatment, c.treatment);
    EXPECT_EQ(p.colorScheme(), c.drawnIn);
  }
  // Shown light although the desktop is dark.
  EXPECT_EQ(HUDPalette::darkIncreasedContrast().panel, Color::hex(0xF4F4F5));
  EXPECT_EQ(HUDPalette::darkIncreasedContrast().fg, Color::hex(0x18181B));
}

TEST(HUDPaletteTest, EqualityLooksPastTheTreatmentAtTheColours) {
  EXPECT_EQ(HUDPalette::light(), HUDPalette::light());
  EXPECT_EQ(HUDPalette::light().treatment, HUDPalette::lightIncreasedContrast().treatment);
  EXPECT_NE(HUDPalette::light(), HUDPalette::lightIncreasedContrast());
  HUDPalette almost = HUDPalette::light();
  almost.areaScrim = almost.areaScrim.withAlpha(0.37f);
  EXPECT_NE(almost, HUDPalette::light()) << "the last colour counts too";
  almost = HUDPalette::dark();
  almost.treatment = Treatment::t3;
  EXPECT_NE(almost, HUDPalette::dark());
}

TEST(HUDPaletteTest, TreatmentAcceptsExactlyItsThreeNames) {
  for (auto t : {Treatment::light, Treatment::t1, Treatment::t3})
    EXPECT_EQ(treatment(rawValue(t)), t);
  for (const char* bad : {"", "Light", "t2", "dark", "t1 "}) EXPECT_FALSE(treatment(bad)) << bad;
}

class HUDContrastTest : public ::testing::Test {
 protected:
  void settle() { loop.runPending(); }

  MainLoop loop;
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
};

TEST_F(HUDContrastTest, PublishesOnlyRealChangesOnTheMainQueue) {
  HUDContrast contrast(options);
  std::vector<bool> published;
  auto sub = contrast.subscribe([&](bool v) { published.push_back(v); });

  options->setIncreaseContrast(true);
  EXPECT_TRUE(published.empty()) << "taken up on the main queue, not inside the notice";
  settle();
  options->setReduceMotion(true);  // an unrelated option
  settle();
  options->setIncreaseContrast(false);
  settle();
  EXPECT_EQ(published, (std::vector<bool>{true, false}));
  EXPECT_FALSE(contrast.isIncreased());
}

TEST_F(HUDContrastTest, ReduceMotionPublishesOnlyItsOwnChanges) {
  ReduceMotion motion(options);
  std::vector<bool> published;
  auto sub = motion.subscribe([&](bool v) { published.push_back(v); });
  options->setReduceMotion(true);
  settle();
  options->setIncreaseContrast(true);
  settle();
  options->setReduceMotion(false);
  settle();
  EXPECT_EQ(published, (std::vector<bool>{true, false}));
}

TEST_F(HUDContrastTest, DebugForceWinsOverTheSetting) {
  HUDContrast contrast(options);
  contrast.setDebugForceIncreased(true);
  contrast.refresh();
  EXPECT_TRUE(contrast.isIncreased());
  options->setIncreaseContrast(true);
  options->setIncreaseContrast(false);
  settle();
  EXPECT_TRUE(contrast.isIncreased());
}

TEST_F(HUDContrastTest, ThemeFollowsSchemeAndContrastAndTellsOnlyRealChanges) {
  HUDContrast contrast(options);
  HUDTheme theme(appearance, contrast);
  std::vector<HUDPalette> seen;
  auto sub = theme.subscribe([&](const HUDPalette& p) { seen.push_back(p); });
  EXPECT_EQ(theme.palette(), HUDPalette::light());

  appearance->setColorScheme(ColorScheme::dark);
  settle();
  appearance->setColorScheme(ColorScheme::dark);  // no change
  settle();
  options->setIncreaseContrast(true);
  settle();
  options->setReduceMotion(true);
  settle();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], HUDPalette::dark());
  EXPECT_EQ(seen[1], HUDPalette::darkIncreasedContrast());
  EXPECT_EQ(theme.palette().colorScheme(), ColorScheme::light);
}

}  // namespace
}  // namespace quendix::design
