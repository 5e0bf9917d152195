#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design/Color.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

using quendix::ColorScheme;

// The design tokens of the standard windows and the DS components: named
// colours with a light and a dark value, text styles, control sizes and the
// spacing, radius and focus-ring scales. Everything here is a constant.
namespace Theme {

enum class ColorToken {
  background,
  content,
  foreground,
  card,
  popover,
  primary,
  primaryHover,
  primaryForeground,
  secondary,
  secondaryForeground,
  muted,
  mutedForeground,
  accent,
  accentForeground,
  subtle,
  destructive,
  destructiveHover,
  destructiveForeground,
  destructiveText,
  destructiveSoft,
  inverted,
  invertedHover,
  invertedForeground,
  border,
  input,
  inputFocus,
  ring,
  link,
  switchTrack,
  success,
  successSoft,
  warning,
  warningSoft,
  info,
  infoSoft,
  recording,
  overlayScrim,
};
inline constexpr std::size_t kColorTokenCount = 37;

// Every token in declaration order.
std::span<const ColorToken> allColorTokens();
// The case name: "background", "primaryForeground" ...
std::string_view rawValue(ColorToken token);
std::optional<ColorToken> colorToken(std::string_view rawValue);
// "ds" and the case name with its first letter upper-cased; rebuilt on each
// call ("dsDestructiveForeground").
std::string assetName(ColorToken token);

// The colour of a token in a scheme.
Color color(ColorToken token, ColorScheme scheme);
// The colour stored under an asset name; magenta when no token has that name,
// so a missing colour is seen at once rather than drawn clear or black.
Color color(std::string_view assetName, ColorScheme scheme);

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

struct TextStyle {
  double size;  // pixels (one point is one logical pixel)
  FontWeight weight;
  double tracking;     // extra space between characters, pixels
  double lineSpacing;  // extra space between lines, pixels

  static const TextStyle title;
  static const TextStyle heading;
  static const TextStyle body;
  static const TextStyle bodyMedium;
  static const TextStyle small;
  static const TextStyle smallMedium;
  static const TextStyle caption;
  friend constexpr bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The OpenType weight class (100-900) a font weight stands for; anything
// unlisted is regular (400).
int fontWeightValue(FontWeight weight);

enum class ControlSize { xs, sm, md, lg };
inline constexpr std::array<ControlSize, 4> kAllControlSizes{ControlSize::xs, ControlSize::sm,
                                                             ControlSize::md, ControlSize::lg};

namespace spacing {
inline constexpr double s4 = 4, s6 = 6, s8 = 8, s10 = 10, s12 = 12, s16 = 16, s20 = 20, s24 = 24,
                        s32 = 32;
}
namespace radius {
inline constexpr double r4 = 4, r6 = 6, r8 = 8, r12 = 12;
}
// A focus ring covers the band from a control's edge to this far outside it.
inline constexpr double kFocusRingWidth = 2;

}  // namespace Theme

// The ease-out curve, the cubic bezier (0, 0) (0.58, 1): the progress of an
// animation at `t` in [0, 1] of its duration (clamped outside).
double easeOut(double t);

// How a value change is animated: at once (Reduce Motion, or a zero
// duration) or eased out over `durationSeconds`.
struct Transition {
  double durationSeconds = 0;
  bool animated() const { return durationSeconds > 0; }
};
// The ease-out transition of a state change that gives way to Reduce Motion:
// with `reduceMotion` on the end value is shown at once.
Transition reduceMotionTransition(bool reduceMotion, double durationSeconds);

// What an animation group is set up with before its changes run.
struct AnimationGroup {
  double durationSeconds = 0;
  bool easeOut = false;
};
// Sets the group to ease out over `durationSeconds`, then runs `changes`
// once, synchronously, also for a duration of 0.
void animateEaseOut(AnimationGroup& group, double durationSeconds,
                    const std::function<void()>& changes);

}  // namespace quendix::design
