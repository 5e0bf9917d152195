#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "design/panels/DSStandardWindow.h"
#include "foundation/Published.h"
#include "foundation/Required.h"
#include "settings/SettingsSection.h"

namespace quendix::settings {

// The section the settings window shows. The sidebar, the section keys and
// SettingsWindowController::show write it; the window reads it. Every write
// notifies, so the window rebuilds its pane even for the same section.
struct SettingsNavigation {
  Published<SettingsSection> section{SettingsSection::general};
};

// The owner of the settings window: made once, kept for the process, the
// window made on first show and only hidden when closed. Nothing is
// remembered between launches. Main thread only.
class SettingsWindowController {
 public:
  struct Dependencies {
    // Makes the window (not shown) over the navigation, with its pane host
    // and toast centre; called once, on the first show.
    Required<std::function<std::shared_ptr<design::DSStandardWindow>(SettingsNavigation&)>>
        makeWindow;
    // Brings the program forward, ignoring other programs.
    Required<std::function<void()>> activateApplication;
  };

  // The window's content size when it opens, which is also its minimum.
  static constexpr Size contentSize{900, 800};

  explicit SettingsWindowController(Dependencies dependencies);

  // Opens the window on `section`. Without one, a visible window keeps its
  // section and a closed or new one starts on General. A window already
  // on screen keeps its size and place; a closed one opens at 900 × 800 on
  // the screen under the pointer.
  void show(std::optional<SettingsSection> section = std::nullopt);

  SettingsNavigation& navigation() { return navigation_; }
  // None until the first show.
  design::DSStandardWindow* window() const { return window_.get(); }
  bool isVisible() const;

 private:
  Dependencies dependencies_;
  SettingsNavigation navigation_;
  std::shared_ptr<design::DSStandardWindow> window_;
};

}  // namespace quendix::settings
