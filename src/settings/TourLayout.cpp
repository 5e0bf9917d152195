#include "settings/TourLayout.h"

#include <algorithm>

namespace quendix::settings {

Rect TourLayout::videoBox(Size area) {
  const double width = std::max(0.0, std::min(area.width, area.height * 16.0 / 9.0));
  const double height = width * 9.0 / 16.0;
  return {(area.width - width) / 2, (area.height - height) / 2, width, height};
}

Point TourLayout::playButtonCenter(Size box) { return {box.width / 2, box.height * 0.8}; }

TourLayout::Caption TourLayout::caption(double videoWidth) {
  const double s = videoWidth / kCaptionReferenceWidth;
  return {s, 19 * s, 2 * s, 12 * s, 6 * s, 6 * s, 0.8 * videoWidth, 24 * s, 0.72};
}

}  // namespace quendix::settings
