#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Geometry.h"

namespace quendix::launcher {

// An application's icon as the window gives it: ARGB32 pixels, row by row.
struct AppIconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;

  bool operator==(const AppIconImage&) const = default;
};
using AppIcon = std::shared_ptr<const AppIconImage>;

// A window the user can choose to record. `frame` is in window-server
// coordinates (origin top left of the first screen, y down), in points.
struct OnScreenWindow {
  enum class Placement { visible, minimised, hidden, otherDesktop, fullScreenElsewhere };

  std::uint32_t id = 0;
  pid_t pid = 0;
  std::optional<std::string> bundleID;
  std::string appName;
  std::string title;
  Rect frame;
  Placement placement = Placement::visible;

  bool operator==(const OnScreenWindow&) const = default;

  // "Minimised", "Hidden", …; nothing for a visible window.
  std::optional<std::string> placementTag() const;
  // "1280 by 720": the size truncated to whole points.
  std::string spokenSize() const;
};

// One entry of the window server's list as read, every field absent when the
// server gave none or gave it in another form.
struct WindowRecord {
  std::optional<std::int64_t> layer;
  std::optional<std::int64_t> ownerPID;
  std::optional<std::int64_t> number;
  std::optional<Rect> bounds;
  std::optional<std::string> title;
  std::optional<bool> isOnScreen;
  std::optional<double> alpha;
  std::optional<std::string> ownerName;
};

// What is known about the process owning a window.
struct RunningApplication {
  // An application with a taskbar presence (not an accessory or a
  // background helper).
  bool regular = true;
  bool hidden = false;
  std::optional<std::string> bundleID;
  std::optional<std::string> localizedName;
};

// Everything one listing reads, taken once: the window list front to back,
// the ids the capture side can record (nothing: it could not be asked), the
// screens' frames in window-server coordinates, and whether window states
// (minimised) can be asked per application.
struct WindowListSnapshot {
  std::vector<WindowRecord> records;
  std::optional<std::set<std::uint32_t>> shareableIDs;
  std::vector<Rect> screenFrames;
  pid_t ownPID = 0;
  bool canReadWindowStates = false;
};

// The desktop's windows, read for the launcher. Backends: the screen
// capture's in the program, scripted records in tests.
//
// Threads: any thread; each call reads the desktop afresh.
class WindowListSource {
 public:
  virtual ~WindowListSource() = default;
  virtual WindowListSnapshot snapshot() = 0;
  virtual std::optional<RunningApplication> runningApplication(pid_t pid) = 0;
  // Titles of the application's windows that are minimised.
  virtual std::set<std::string> minimisedWindowTitles(pid_t pid) = 0;
  // The icon one of the application's windows carries; null without one.
  virtual AppIcon applicationIcon(pid_t pid) = 0;
};

// The reverse-domain prefix of the maker's applications: their windows are
// never offered.
inline constexpr std::string_view kMakerBundlePrefix = "com.quendix";

// The recordable windows of a snapshot: on-screen ones first, then the
// off-screen ones with where they are, each group front to back. Asks the
// source about applications and, at most once per process, about minimised
// titles. Pure apart from those questions.
std::vector<OnScreenWindow> classifyWindows(const WindowListSnapshot& snapshot,
                                            WindowListSource& source);

// Reads a snapshot and classifies it. Blocks on the display server: call
// off the main thread.
std::vector<OnScreenWindow> listOnScreenWindows(WindowListSource& source);

// The window to preselect: the first visible one, else the largest that is
// not full screen elsewhere (the earlier of equal areas), else nothing.
std::optional<OnScreenWindow> bestWindow(const std::vector<OnScreenWindow>& windows);

}  // namespace quendix::launcher
