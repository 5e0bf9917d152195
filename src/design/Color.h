#pragma once

#include <cstdint>

namespace quendix::design {

// An sRGB colour with alpha; components are whole bytes, the alpha a
// fraction in [0, 1]. A plain value: compares field by field.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  float alpha = 1.0f;

  // From a hex code RRGGBB, as the design tables write colours.
  static constexpr Color hex(std::uint32_t rgb, float alpha = 1.0f) {
    return Color{static_cast<std::uint8_t>((rgb >> 16) & 0xFF),
                 static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                 static_cast<std::uint8_t>(rgb & 0xFF), alpha};
  }
  static constexpr Color clear() { return Color{0, 0, 0, 0.0f}; }
  static constexpr Color white(float alpha = 1.0f) { return hex(0xFFFFFF, alpha); }
  static constexpr Color black(float alpha = 1.0f) { return hex(0x000000, alpha); }
  // Shown for a colour that should exist but does not, so the gap is seen.
  static constexpr Color magenta() { return hex(0xFF00FF); }

  constexpr Color withAlpha(float a) const { return Color{red, green, blue, a}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace quendix::design
