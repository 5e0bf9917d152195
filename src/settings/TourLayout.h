#pragma once

#include "foundation/Geometry.h"

namespace quendix::settings {

// The tour view's geometry: the 16:9 video box inside the area between the
// title band and the footer, the play button on it, and the subtitle line,
// whose metrics scale with the video's width (960 wide is scale 1).
struct TourLayout {
  static constexpr double kTitleBandHeight = 52;
  static constexpr double kFooterHeight = 60;
  static constexpr double kPlayButtonDiameter = 76;
  static constexpr double kCaptionReferenceWidth = 960;

  // The largest 16:9 box that fits, centred (the rest stays black).
  static Rect videoBox(Size area);
  // Half the box's width, 80 % of its height, in the box's coordinates.
  static Point playButtonCenter(Size box);

  struct Caption {
    double scale;
    double fontSize;        // 19·s, medium weight
    double lineSpacing;     // 2·s
    double paddingX;        // 12·s
    double paddingY;        // 6·s
    double cornerRadius;    // 6·s
    double maxWidth;        // 0.8 × the video's width, padding included
    double bottomInset;     // 24·s, the plate's bottom above the video's
    double backdropOpacity; // of the black plate
  };
  static Caption caption(double videoWidth);
};

}  // namespace quendix::settings
