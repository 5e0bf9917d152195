#pragma once

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// The static pieces set between HUD controls: key caps, dividers, icon
// wells, captions and section labels. None reacts to input or keeps state.

// A key cap: one key of a shortcut on a small rounded tile, its text 11 px
// medium, never cut or wrapped.
inline constexpr double kKeyCapMinimumSide = 20;
inline constexpr double kKeyCapPadding = 5;  // left and right of the text
inline constexpr double kKeyCapRadius = 5;
inline constexpr double kKeyCapFontSize = 11;

struct KeyCapLook {
  Color text;
  Color plate;
};
// White on 20 % white when the cap sits on a filled primary surface,
// otherwise `fg2` on `kbd`.
KeyCapLook keyCapLook(const HUDPalette& hud, bool onPrimary);
// The cap's width for a text of `textWidth`: the text plus its padding, at
// least as wide as it is high.
double keyCapWidth(double textWidth);

// A vertical divider is a 1 px line with its own space on either side.
inline constexpr double kDividerThickness = 1;
inline double verticalDividerWidth(double leading, double trailing) {
  return leading + kDividerThickness + trailing;
}

// An icon on a rounded tile; settings rows and status wells use 28, 7, 16.
struct WellMetrics {
  double size = 28;
  double radius = 7;
  double glyph = 16;
};
inline constexpr double kWellGlyphLineWidth = 1.75;

// A caption's font is taken to need 1.2 × its size per line; what its line
// height asks beyond that goes between the lines, never a negative amount.
double captionExtraLineSpacing(double size, double lineHeight);
// Most captions are 12 on 16; a few 13 on 19.
inline constexpr double kCaptionSize = 12;
inline constexpr double kCaptionLineHeight = 16;

inline constexpr double kSectionLabelFontSize = 12;

}  // namespace quendix::design
