#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Geometry.h"
#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/CaptureStreamDelegate.h"
#include "platform/screen_capture/ContentFilter.h"
#include "platform/screen_capture/ShareableContent.h"
#include "platform/screen_capture/StreamConfiguration.h"
#include "platform/screen_capture/WindowIcon.h"

namespace quendix {

// The screen-capture facility: what can be captured, and streams of it.
// The backend is chosen at wiring time (X11 in the program, a scripted fake
// in tests).
//
// Threads: every member is thread-safe. `shareableContent`, `screenFrames`
// and `windowIcon` talk to the display server and wait for its answer: call
// them from a task thread, never from the main thread. `displays` and
// `pointerLocation` ask a few short questions only, and serve the main
// thread's screen lookups.
class ScreenCaptureProvider {
 public:
  virtual ~ScreenCaptureProvider() = default;

  // A snapshot of the displays, windows (front to back) and applications.
  // `excludingDesktopWindows` leaves out the desktop (background and icons)
  // and the desktop's panels; `onScreenWindowsOnly` leaves out windows that
  // are not mapped. Throws MediaError when the display server cannot be
  // reached.
  virtual ShareableContent shareableContent(bool excludingDesktopWindows,
                                            bool onScreenWindowsOnly) = 0;

  // The frames of the screens, the primary one first; empty when there is
  // no display server.
  virtual std::vector<Rect> screenFrames() = 0;

  // The displays as a snapshot gives them, without reading the windows;
  // empty when there is no display server.
  virtual std::vector<std::shared_ptr<CaptureDisplay>> displays() = 0;

  // The pointer in global coordinates; nothing without a display server.
  virtual std::optional<Point> pointerLocation() = 0;

  // Of the icons a window carries, the largest with no edge over
  // `preferredEdge`, else the smallest; null when it carries none.
  virtual std::shared_ptr<const WindowIcon> windowIcon(std::uint32_t windowID,
                                                       int preferredEdge) = 0;

  // A new stream, stopped. Throws MediaError for a filter without a display.
  virtual std::shared_ptr<CaptureStream> makeStream(
      ContentFilter filter, StreamConfiguration configuration,
      std::weak_ptr<CaptureStreamDelegate> delegate) = 0;
};

}  // namespace quendix
