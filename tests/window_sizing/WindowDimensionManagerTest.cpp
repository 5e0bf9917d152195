#include <gtest/gtest.h>

#include "window_sizing/WindowDimensionManager.h"

namespace quendix {
namespace {

const AspectRatioSizes& group(const WindowDimensionManager& m, const std::string& ratio) {
  for (const auto& g : m.dimensionCollection().aspect_ratios) {
    if (g.ratio == ratio) return g;
  }
  throw std::runtime_error("no group " + ratio);
}

std::vector<std::string> activeKeys(const std::vector<WindowSize>& sizes) {
  std::vector<std::string> out;
  for (const auto& s : sizes) {
    if (s.is_active) out.push_back(s.key);
  }
  return out;
}

TEST(WindowDimensionManagerTest, MarksTheSizesThatFitTheScreen) {
  const WindowDimensionManager m(1280, 700);
  EXPECT_TRUE(activeKeys(m.dimensionCollection().popular_sizes).empty());
  EXPECT_EQ(activeKeys(group(m, "16:10").sizes), std::vector<std::string>{"1024_640"});
  EXPECT_EQ(activeKeys(group(m, "16:9").sizes), (std::vector<std::string>{"1152_648", "1024_576"}));
  EXPECT_EQ(m.dimensionCollection().aspect_ratios.size(), 7u);
  const auto& first = m.dimensionCollection().popular_sizes.front();
  EXPECT_EQ(first.key, "1920_1080");
  EXPECT_EQ(first.label, "1920 x 1080");
  EXPECT_FALSE(first.isCustom);
}

TEST(WindowDimensionManagerTest, TurnsKeysIntoSizes) {
  const WindowDimensionManager m(1024, 600);
  struct Case {
    std::string key;
    std::optional<std::pair<int, int>> size;
    bool custom;
    std::string label;
  };
  const Case cases[] = {
      {"custom_1280_720", std::pair{1280, 720}, true, "1280 x 720 (Custom)"},  // not clamped
      {"custom__1280__720_", std::pair{1280, 720}, true, "1280 x 720 (Custom)"},
      {"1440_900", std::pair{1440, 900}, false, "1440 x 900"},
      {"1920_1080", std::pair{1920, 1080}, false, "1920 x 1080"},
      {"custom_1280x720", std::nullopt, false, ""},
      {"custom_1280", std::nullopt, false, ""},
      {"custom_1280_720_5", std::nullopt, false, ""},
      {"Custom_1280_720", std::nullopt, false, ""},
      {"custom_0_720", std::nullopt, false, ""},
      {"custom_-1280_720", std::nullopt, false, ""},
      {"1920_1081", std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto s = m.size(c.key);
    ASSERT_EQ(s.has_value(), c.size.has_value());
    if (!s) continue;
    EXPECT_EQ(std::pair(s->width, s->height), *c.size);
    EXPECT_EQ(s->isCustom, c.custom);
    EXPECT_EQ(s->label, c.label);
    if (c.custom) {
      EXPECT_EQ(s->key, c.key);
      EXPECT_TRUE(s->is_active);
    }
  }
  // The popular entry is the one answered for a key that is in both lists.
  const auto popular = m.dimensionCollection().popular_sizes.front();
  EXPECT_EQ(m.size("1920_1080")->id, popular.id);
}

TEST(WindowDimensionManagerTest, EveryRecordHasAFreshId) {
  const WindowDimensionManager m(1920, 1080);
  EXPECT_NE(m.size("custom_1_1")->id, m.size("custom_1_1")->id);
  const WindowDimensionManager other(1920, 1080);
  EXPECT_NE(m.dimensionCollection().popular_sizes.front().id,
            other.dimensionCollection().popular_sizes.front().id);
}

}  // namespace
}  // namespace quendix
