#pragma once

#include "foundation/Geometry.h"
#include "platform/screen_capture/StreamConfiguration.h"
#include "recording_session/ViewportDimensions.h"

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
