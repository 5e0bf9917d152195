#pragma once

#include <functional>
#include <memory>

namespace quendix::design {
class DSHUDPanel;
}

namespace quendix::app {

// The launcher until the real one lands: a HUD panel under the status item
// with one Start button that records the first display. It stands behind
// the launcher's operations the shell calls (show, hide, shown, start).
// Main thread only.
class MinimalLauncher {
 public:
  // `start` begins a display recording (the caller takes it off the main
  // thread).
  explicit MinimalLauncher(std::function<void()> start);
  ~MinimalLauncher();
  MinimalLauncher(const MinimalLauncher&) = delete;
  MinimalLauncher& operator=(const MinimalLauncher&) = delete;

  void show();
  void hide();
  bool isShown() const;
  // The launcher's Start: hides the panel and starts.
  void start();

 private:
  std::function<void()> start_;
  std::shared_ptr<design::DSHUDPanel> panel_;
};

}  // namespace quendix::app
