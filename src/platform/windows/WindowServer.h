#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"

namespace quendix {

// A point in window-server coordinates (origin at the top-left corner of the
// first screen, y growing down), in points.
struct WindowPoint {
  double x = 0;
  double y = 0;

  bool operator==(const WindowPoint&) const = default;
};

// What the window server says about one top-level window. A field the
// server could not read is absent.
struct WindowListEntry {
  std::uint32_t windowNumber = 0;
  std::optional<pid_t> ownerPID;
  // Outer bounds, frame decorations included, in window-server coordinates.
  std::optional<Rect> bounds;
  std::optional<std::string> title;
};

// One screen, in screen coordinates: origin at the bottom-left corner of the
// first screen, y growing up (y' = H - y - height, H the first screen's
// height). `visibleFrame` leaves out the desktop's panels.
struct WindowScreen {
  Rect frame;
  Rect visibleFrame;

  bool operator==(const WindowScreen&) const = default;
};

// How an application is asked to come forward; the options only change how
// insistently the backend asks.
enum class ActivationOptions { allWindows, ignoringOtherApps, none };

// An application's window as the window-control side knows it: an opaque
// handle, valid while the window lives.
using WindowElement = std::uint32_t;

// The outcome of a window-control request.
enum class ElementResult : int {
  success = 0,
  failure = 1,
  unsupported = 2,
  invalidElement = 3,
  cannotComplete = 4,
};

// The windows of the desktop: the window list (what is where) and window
// control (moving, resizing, raising another application's window). The
// backend is chosen at wiring time (EWMH over XCB in the program, a scripted
// fake in tests).
//
// Threads: every member is thread-safe and talks to the display server,
// waiting for its answer; call them from a task thread or a short main-thread
// operation that accepts the round trip.
class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // Mapped windows, front to back, without the desktop and its panels.
  // Nothing when the list cannot be read.
  virtual std::optional<std::vector<WindowListEntry>> onScreenWindows() = 0;
  // The entry of one window, mapped or not (empty when the server does not
  // know it). Nothing when the list cannot be read.
  virtual std::optional<std::vector<WindowListEntry>> windowIncluding(std::uint32_t number) = 0;
  // The screens, the first one the primary (screen coordinates).
  virtual std::vector<WindowScreen> screens() = 0;

  // Whether a process with the id runs.
  virtual bool isApplicationRunning(pid_t pid) = 0;
  // Whether the active window belongs to the process.
  virtual bool isApplicationActive(pid_t pid) = 0;
  // Asks for the process's front window to become active; whether the
  // request was made.
  virtual bool activateApplication(pid_t pid, ActivationOptions options) = 0;

  // Whether windows of other applications can be controlled here at all.
  virtual bool canControlWindows() = 0;
  // The process's top-level windows; nothing when they cannot be read.
  virtual std::optional<std::vector<WindowElement>> applicationWindows(pid_t pid) = 0;
  virtual std::optional<std::string> elementTitle(WindowElement element) = 0;
  // Outer top-left corner and outer size, window-server coordinates.
  virtual std::optional<WindowPoint> elementPosition(WindowElement element) = 0;
  virtual std::optional<Size> elementSize(WindowElement element) = 0;
  virtual std::optional<bool> elementFullScreen(WindowElement element) = 0;
  virtual ElementResult setElementPosition(WindowElement element, WindowPoint position) = 0;
  virtual ElementResult setElementSize(WindowElement element, Size size) = 0;
  virtual ElementResult setElementFullScreen(WindowElement element, bool fullScreen) = 0;
  virtual ElementResult setElementMain(WindowElement element) = 0;
  virtual ElementResult setElementFocused(WindowElement element) = 0;
  virtual ElementResult raiseElement(WindowElement element) = 0;
};

}  // namespace quendix
