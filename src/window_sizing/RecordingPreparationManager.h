#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen_capture/CaptureWindow.h"
#include "platform/windows/WindowServer.h"
#include "window_sizing/RecordingPreparationError.h"

namespace quendix {

// Brings the window about to be recorded to the front: activates the
// application that owns it, then raises the one window element that best
// matches the window list's entry (title and bounds).
//
//   manager.focusAndMakeVisibleForWindow(&window, false);  // may throw
//
// Threads: synchronous; blocks its caller for short waits on
// Clock::current() (at most 0.09 s of activation waits plus the round trips
// to the display). Callers run it on the main thread. Keeps no state.
class RecordingPreparationManager {
 public:
  struct TargetWindowInfo {
    std::optional<std::string> title;
    Rect bounds;
  };

  explicit RecordingPreparationManager(std::shared_ptr<WindowServer> server);

  // Throws windowNotFound (no window, or not on screen), windowFocusFailed
  // (the list cannot be read) or applicationActivationFailed (the owner has
  // gone); nothing after the owner is found fails it.
  void focusAndMakeVisibleForWindow(const CaptureWindow* window, bool performWindowModifications);
  bool tryActivateApplication(pid_t pid);
  void bringSpecificWindowToFrontSimple(pid_t windowPID, std::uint32_t targetWindowId);
  std::optional<TargetWindowInfo> targetWindowInfo(std::uint32_t windowId);
  int matchScore(WindowElement element, const std::optional<std::string>& title,
                 const Rect& bounds);
  bool raiseWindow(WindowElement element);

 private:
  std::shared_ptr<WindowServer> server_;
};

}  // namespace quendix
