#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_capture/CaptureWindow.h"
#include "platform/windows/WindowServer.h"
#include "window_sizing/WindowResizerError.h"

namespace quendix {

// Resizes another application's window to a size key ("custom_<w>_<h>" or a
// catalogue key) within the usable area of its screen: leaves full screen
// first, keeps the top-left corner unless the new size would run past the
// visible area's right or bottom edge, then checks with the window list that
// the size really changed and puts the window back when it did not.
//
//   auto bounds = resizer.process(window, "custom_1280_720", stop);
//
// Threads: `process` is an asynchronous operation: call it from a task
// thread; its waits are sleeps on Clock::current() that end with
// CancellationError when `stop` is requested. Keeps no mutable state, so
// any thread may use it; two resizes of one window at once are not
// prevented.
class WindowResizer {
 public:
  static constexpr double resizeVerificationTolerance = 4.0;  // points

  // The window list's record of one window.
  struct WindowInfo {
    pid_t ownerPID = 0;
    Rect bounds;  // window-server coordinates
    std::optional<std::string> title;
  };
  using Dimensions = std::pair<int, int>;  // width, height in points

  // `accessibilityGranted` answers the last published window-control
  // permission; nothing is checked afresh.
  WindowResizer(std::shared_ptr<WindowServer> server, std::function<bool()> accessibilityGranted);

  // The window's bounds after the resize, as the window list reports them.
  // Throws WindowResizerError, or CancellationError when stopped in a wait.
  Rect process(const CaptureWindow& window, const std::string& sizeKey, std::stop_token stop = {});
  void exitNativeFullScreenIfNeeded(const CaptureWindow& window, std::stop_token stop = {});

  std::optional<WindowInfo> getWindowInfo(std::uint32_t windowNumber);
  Dimensions calculateWindowDimensions(const std::string& key, const WindowScreen& screen);
  // The new frame in window-server coordinates; `visibleFrame` (screen
  // coordinates) bounds it when given, else `screenFrame` (window-server
  // coordinates) as passed. `firstScreenFrame` flips the visible frame.
  Rect calculateNewFrame(const Rect& windowBounds, const Rect& screenFrame,
                         Dimensions windowDimensions, const std::optional<Rect>& visibleFrame,
                         const Rect& firstScreenFrame);
  void setWindowPositionAndSize(const WindowInfo& windowInfo, const Rect& newFrame);
  bool processWindowPositionElement(WindowElement element, double newX, double newY);
  bool processWindowSizeElement(WindowElement element, double newWidth, double newHeight);
  // Passes when no change was needed or the size changed at all; throws
  // windowDidNotResize when the window kept its size.
  void verifyResizeApplied(const Rect& original, const Rect& requested, const Rect& actual);
  std::optional<WindowElement> findAXWindow(const std::vector<WindowElement>& elements,
                                            const WindowInfo& windowInfo);
  bool isNativeFullScreen(WindowElement element);

 private:
  std::shared_ptr<WindowServer> server_;
  std::function<bool()> accessibilityGranted_;
};

// "(x, y, width, height)" with one decimal each, for log lines.
std::string describeRect(const Rect& rect);

}  // namespace quendix
