#include "platform/input/linux/XScrollValuators.h"

namespace quendix::x11input {

std::optional<ScrollSteps> scrollSteps(const std::map<std::uint16_t, ScrollAxis>& axes,
                                       std::span<const std::uint32_t> mask,
                                       std::span<const double> values) {
  ScrollSteps steps;
  bool scrolled = false;
  std::size_t valueIndex = 0;
  for (std::size_t bit = 0; bit < mask.size() * 32 && valueIndex < values.size(); ++bit) {
    if (!(mask[bit / 32] & (1u << (bit % 32)))) continue;
    const double value = values[valueIndex++];
    const auto axis = axes.find(static_cast<std::uint16_t>(bit));
    if (axis == axes.end() || value == 0) continue;
    scrolled = true;
    const double step = value / axis->second.increment;
    if (axis->second.vertical) {
      steps.y -= step;
    } else {
      steps.x += step;
    }
  }
  if (!scrolled) return std::nullopt;
  return steps;
}

}  // namespace quendix::x11input
