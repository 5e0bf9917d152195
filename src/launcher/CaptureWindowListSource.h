#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "launcher/OnScreenWindows.h"

namespace quendix {
class ScreenCaptureProvider;
class CaptureWindow;
}  // namespace quendix

namespace quendix::launcher {

// The launcher's window list as the screen capture sees the desktop, so
// that every window offered is one a recording can take:
// - layer 0 for normal windows and dialogs that are not kept above; others
//   (the desktop, docks, popups, tool bars, splash screens, kept-above
//   windows) get a layer above;
// - on screen: mapped and not minimised; alpha from the window's opacity;
//   bounds: the window with its manager's decorations;
// - the owner's name and identifier from the application's class; without
//   one, its process name;
// - every window listed can be captured, so all of them are shareable.
// X has no hidden applications or accessory policy: every owner is regular
// and shown.
//
// Threads: any; the members share what the last snapshot read under a lock.
class CaptureWindowListSource final : public WindowListSource {
 public:
  explicit CaptureWindowListSource(std::shared_ptr<ScreenCaptureProvider> capture);

  WindowListSnapshot snapshot() override;
  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::set<std::string> minimisedWindowTitles(pid_t pid) override;
  AppIcon applicationIcon(pid_t pid) override;

 private:
  using Windows = std::vector<std::shared_ptr<CaptureWindow>>;
  // The last snapshot's windows, read afresh when there was none: the
  // questions about an application that follow a listing are answered from
  // it, not from a second walk.
  Windows knownWindows();
  // The windows of `pid` in the last snapshot.
  Windows windowsOf(pid_t pid);

  const std::shared_ptr<ScreenCaptureProvider> capture_;
  std::mutex mutex_;
  std::optional<Windows> last_;  // guarded by mutex_
};

}  // namespace quendix::launcher
