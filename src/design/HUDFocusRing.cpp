#include "design/HUDFocusRing.h"

#include "design/Theme.h"

namespace quendix::design {

HUDFocusRingGeometry hudFocusRingGeometry(double controlRadius, bool inset) {
  const double w = Theme::kFocusRingWidth;
  if (inset) return {0, controlRadius};
  return {w, controlRadius + w};
}

}  // namespace quendix::design
