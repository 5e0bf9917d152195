#pragma once

#include <optional>
#include <string_view>

#include "design/Color.h"
#include "design/HUDPalette.h"
#include "design/Theme.h"

namespace quendix::design {

// The style of the HUD's text buttons: a plate of fixed height, filled or
// outlined by kind, a one-line label, hover and press shading (the same
// shade), a dimmed look while disabled and the HUD focus ring. Most screens
// use the values of `hudButtonStyle`; others give all ten.
struct HUDButtonStyle {
  enum class Kind { primary, outline, ghost, destructive, dangerText, dangerGhost };

  Kind kind;
  double height;    // of the plate
  double leading;   // plate edge to label
  double trailing;  // label to plate edge
  double radius;    // of the plate, its border, its hit area and its focus ring
  double fontSize;  // pixels
  Theme::FontWeight weight;
  double spacing;  // between the label's items (an icon and a text)
  bool fullWidth;  // the plate takes all the width offered, label centred
  double disabledOpacity;

  friend bool operator==(const HUDButtonStyle&, const HUDButtonStyle&) = default;
};

// What most screens use: height 28 unless given, insets 12, radius 8,
// 13 px medium, spacing 6, not full width, 0.4 dimmed.
constexpr HUDButtonStyle hudButtonStyle(HUDButtonStyle::Kind kind, double height = 28) {
  return {kind, height, 12, 12, 8, 13, Theme::FontWeight::medium, 6, false, 0.4};
}

std::string_view rawValue(HUDButtonStyle::Kind kind);

// Active: enabled, and under the pointer or pressed. Never while disabled.
constexpr bool hudButtonActive(bool enabled, bool hovering, bool pressed) {
  return enabled && (hovering || pressed);
}

// What a HUD button shows in one state. Plate, border and label are drawn at
// `opacity`; the focus ring outside the plate is not dimmed.
struct HUDButtonLook {
  Color label;                  // the same in every state
  Color plate;                  // clear for the plain kinds at rest
  std::optional<Color> border;  // 1 px inside the plate's edge; outline only
  double opacity;
  bool ringVisible;
};
struct HUDButtonState {
  bool enabled = true;
  bool hovering = false;
  bool pressed = false;
  bool focused = false;
  bool forceFocusRing = false;
};
HUDButtonLook hudButtonLook(HUDButtonStyle::Kind kind, double disabledOpacity,
                            const HUDPalette& hud, const HUDButtonState& state);

// How far a label that does not fit shrinks before it is truncated: the
// larger of 0.8 and min(1, 11 / fontSize), so labels of 11 px or less never
// shrink.
double hudButtonMinimumScaleFactor(double fontSize);

// The scale a one-line label of `naturalWidth` is drawn at in `available`
// width: 1 when it fits, else as small as needed but not below
// `minimumScale`; what still does not fit is truncated.
double labelScale(double naturalWidth, double available, double minimumScale);

}  // namespace quendix::design
