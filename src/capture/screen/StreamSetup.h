#pragma once

#include "Services/Recording/Model/ViewportDimensions.h"
#include "foundation/Geometry.h"
#include "platform/screen_capture/StreamConfiguration.h"

namespace quendix {

// What the stream configuration gives a recorder: the configuration itself,
// the recorded rectangle (global coordinates, points) and the viewport the
// recording reports.
struct StreamSetup {
  StreamConfiguration configuration;
  Rect sourceRect;
  ViewportDimensions viewport;
};

}  // namespace quendix
