#pragma once

#include <sys/types.h>

#include <string>

namespace quendix {

// A running application that owns windows.
//
// On X11: `processID` from the window's _NET_WM_PID, else the local client
// pid the X server knows (X-Resource) for programs that set none;
// `bundleIdentifier` from the class part of WM_CLASS (for example "firefox",
// "org.gnome.Nautilus"), `applicationName` from /proc/<pid>/comm, else the
// WM_CLASS instance.
class CaptureApplication {
 public:
  std::string bundleIdentifier;
  std::string applicationName;
  pid_t processID = 0;

  bool operator==(const CaptureApplication&) const = default;
};

}  // namespace quendix
