#pragma once

#include <optional>

#include "design/Color.h"
#include "design/HUDIcon.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// What the 28 px tile at the start of a setup step shows: the step's own
// icon, the icon in warning colours, a spinner while waiting, or a check
// mark when done. Equal when the kind is the same and, for `icon` and
// `attention`, the icon too.
class StatusWellState {
 public:
  enum class Kind { icon, attention, done, waiting };

  static StatusWellState icon(HUDIcon icon) { return {Kind::icon, icon}; }
  static StatusWellState attention(HUDIcon icon) { return {Kind::attention, icon}; }
  static StatusWellState done() { return {Kind::done, std::nullopt}; }
  static StatusWellState waiting() { return {Kind::waiting, std::nullopt}; }

  Kind kind() const { return kind_; }
  // The icon of `icon` and `attention`.
  std::optional<HUDIcon> payload() const { return icon_; }

  friend bool operator==(const StatusWellState&, const StatusWellState&) = default;

 private:
  StatusWellState(Kind kind, std::optional<HUDIcon> icon) : kind_(kind), icon_(icon) {}
  Kind kind_;
  std::optional<HUDIcon> icon_;
};

inline constexpr double kStatusWellSide = 28;
inline constexpr double kStatusWellRadius = 7;

// How a state is drawn on its rounded tile: a glyph (or, while waiting, a
// spinner in `glyphColor` with its ring at 0.2) at `glyphSize` and
// `lineWidth`.
struct StatusWellLook {
  std::optional<HUDIcon> glyph;  // none: the spinner
  double glyphSize;
  double lineWidth;
  Color glyphColor;
  Color fill;
};
StatusWellLook statusWellLook(const HUDPalette& hud, const StatusWellState& state);
inline constexpr double kStatusWellSpinnerTrackOpacity = 0.2;

// The info button after a setting's title: an 18 px target whose glyph is
// `fg` while hovered or while its explanation is open, `muted` otherwise.
Color infoButtonGlyphColor(const HUDPalette& hud, bool isShown, bool isHovering);
inline constexpr double kInfoButtonSide = 18;
inline constexpr double kInfoButtonGlyphSize = 14;
inline constexpr double kInfoButtonGlyphLineWidth = 1.9;
inline constexpr double kInfoButtonFocusRingRadius = 9;
// The explanation: a 280 px column of 13 px text, 2 px between its lines,
// 14 px of padding all round on the `panel` colour.
inline constexpr double kInfoPopoverTextWidth = 280;
inline constexpr double kInfoPopoverPadding = 14;
inline constexpr double kInfoPopoverLineSpacing = 2;

}  // namespace quendix::design
