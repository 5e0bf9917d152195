#include <gtest/gtest.h>

#include <vector>

#include "platform/input/linux/XScrollValuators.h"

namespace quendix::x11input {
namespace {

TEST(ScrollValuatorsTest, ValuatorsBecomeWheelStepsUpAndRight) {
  // Valuators 0 and 1 move the pointer; 2 scrolls vertically (120 per wheel
  // step, as high-resolution wheels report), 3 horizontally (15 per step).
  const std::map<std::uint16_t, ScrollAxis> axes = {{2, {true, 120}}, {3, {false, 15}}};
  struct Case {
    const char* name;
    std::vector<std::uint32_t> mask;
    std::vector<double> values;
    std::optional<ScrollSteps> expected;
  };
  const Case cases[] = {
      {"one step down", {0b0100}, {120}, ScrollSteps{0, -1}},
      {"a part of a step up", {0b0100}, {-30}, ScrollSteps{0, 0.25}},
      {"right, after pointer motion", {0b1011}, {5, -7, 30}, ScrollSteps{2, 0}},
      {"both at once", {0b1100}, {-240, -15}, ScrollSteps{-1, 2}},
      {"pointer motion only", {0b0011}, {5, 7}, std::nullopt},
      {"a scroll valuator that stayed put", {0b0100}, {0}, std::nullopt},
      {"a valuator past the first mask word", {0, 0b1}, {3}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrollSteps(axes, c.mask, c.values), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quendix::x11input
