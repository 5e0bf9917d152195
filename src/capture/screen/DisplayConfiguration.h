#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/screen/StreamSetup.h"
#include "foundation/Geometry.h"
#include "platform/screen_capture/ContentFilter.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"

namespace quendix {

class UserDefaults;

// Turns the user's capture target (a display, a window, a screen frame or an
// area of a display) into what the capture stream needs: the display, the
// current window, a content filter and a stream configuration with the
// recorded rectangle and the viewport.
//
// Order of use: findDisplay -> getUpdatedWindow -> determineTargetSize ->
// createContentFilter -> configureStream.
//
// Stateless apart from its collaborators: the capture provider (asked for
// fresh content on every call that needs it, always with all windows) and
// the settings "hideDesktopIcons" and "hideMenuBarInRecording". The calls
// that ask the provider wait for the display server: call them from a task
// thread. Every failure is a ScreenRecordingError. Thread-safe.
//
// Geometry: global coordinates in points, origin at the top left of the
// primary screen; the stream's source rectangle is in the display's own
// coordinates. Sizes given to the stream are even.
class DisplayConfiguration {
 public:
  static constexpr std::string_view kHideDesktopIconsKey = "hideDesktopIcons";
  static constexpr std::string_view kHideMenuBarKey = "hideMenuBarInRecording";
  // Pictures of the main video in flight at the full rate. Three stay at
  // rest: the one the next grab starts from, the output's last frame and the
  // encoder's last (which it repeats over a still screen); one more is on
  // its way to the encoder. An encoder further behind (its slow first
  // frames, a burst of motion, a busy machine) is ridden out by the
  // stream's stall budget, so that at 1080p the whole pool is eight
  // pictures. More on their way at the full rate kept no more frames on a
  // busy machine, where the encoder sets the pace, and held up to five more
  // pictures (15 MB) and the stop behind them.
  static constexpr int kPicturesAtRest = 3;
  static constexpr int kQueueDepth = kPicturesAtRest + 1;

  DisplayConfiguration(ScreenCaptureProvider& provider, UserDefaults& defaults);

  std::shared_ptr<CaptureDisplay> findDisplay(std::uint32_t displayID) const;
  // The window with the same id in fresh content, or nothing when it is gone
  // (no content is asked for without a window).
  std::shared_ptr<CaptureWindow> getUpdatedWindow(
      const std::shared_ptr<CaptureWindow>& window) const;
  Size determineTargetSize(const std::shared_ptr<CaptureWindow>& window,
                           const std::shared_ptr<CaptureDisplay>& display) const;
  ContentFilter createContentFilter(
      const std::shared_ptr<CaptureDisplay>& display, const std::shared_ptr<CaptureWindow>& window,
      const std::optional<std::vector<std::shared_ptr<CaptureApplication>>>& applications,
      const std::optional<std::vector<std::shared_ptr<CaptureWindow>>>& excludingWindows,
      const std::optional<std::vector<std::shared_ptr<CaptureApplication>>>& excludingApplications)
      const;
  StreamSetup configureStream(Size targetSize, const std::shared_ptr<CaptureWindow>& window,
                              const std::optional<Rect>& customFrame,
                              const std::optional<Rect>& windowFrameOverride,
                              const std::optional<Rect>& captureRegion,
                              const std::shared_ptr<CaptureDisplay>& targetDisplay,
                              int displayScaleFactor, bool captureSystemAudio) const;

  // The desktop's own untitled windows that cover exactly this display (the
  // background with the desktop icons).
  static std::vector<std::shared_ptr<CaptureWindow>> desktopIconWindows(
      const std::vector<std::shared_ptr<CaptureWindow>>& windows, const CaptureDisplay& display);
  static std::shared_ptr<CaptureWindow> matchingWindow(
      const std::vector<std::shared_ptr<CaptureWindow>>& windows, const CaptureWindow& window);

  // Output size in pixels, each side floored to even and at least 2.
  static void applyOutputSize(StreamConfiguration& configuration, std::int64_t width,
                              std::int64_t height);
  static void configureStreamOptimizations(StreamConfiguration& configuration, Size targetSize,
                                           bool captureSystemAudio);

  // The geometry of each kind of target: sets the source rectangle and the
  // output size, returns the recorded rectangle and the viewport.
  using Geometry = std::pair<Rect, ViewportDimensions>;
  static Geometry configureAreaCapture(StreamConfiguration& configuration, const Rect& region,
                                       const Rect& displayFrame, int scale);
  static Geometry configureCustomFrameCapture(StreamConfiguration& configuration,
                                              const Rect& primaryScreen, const Rect& customFrame,
                                              const Rect& displayFrame, int scale);
  static Geometry configureWindowCapture(StreamConfiguration& configuration,
                                         const CaptureWindow& window,
                                         const std::optional<Rect>& frameOverride,
                                         const Rect& displayFrame, int scale);
  static Geometry configureDisplayCapture(StreamConfiguration& configuration,
                                          const Rect& displayFrame, int scale);

 private:
  ScreenCaptureProvider& provider_;
  UserDefaults& defaults_;
};

}  // namespace quendix
