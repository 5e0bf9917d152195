#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace quendix::x11input {

// One scroll valuator of a device: its direction and how much of it makes
// one wheel step.
struct ScrollAxis {
  bool vertical = true;
  double increment = 1;
};

struct ScrollSteps {
  double x = 0;  // positive: right
  double y = 0;  // positive: up

  bool operator==(const ScrollSteps&) const = default;
};

// The wheel steps in a raw motion's valuators: `mask` says which valuators
// carry a value (bit n of the words), `values` holds those values in valuator
// order. X scrolls down and right for positive values. Nothing when no scroll
// valuator moved.
std::optional<ScrollSteps> scrollSteps(const std::map<std::uint16_t, ScrollAxis>& axes,
                                       std::span<const std::uint32_t> mask,
                                       std::span<const double> values);

}  // namespace quendix::x11input
