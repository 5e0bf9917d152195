#pragma once

#include <memory>

#include "design/HUDContrast.h"
#include "design/panels/CaptureExclusion.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

// What the program's floating panels and its other windows of its own share:
// the palette their surfaces follow (over the colour scheme and Increase
// Contrast), the rules panels are shown and hidden by, the windows screen
// capture leaves out, and the screens. The program makes one, after its
// QApplication and before any window, and hands it to what makes windows.
//
// Main thread only.
class PanelEnvironment {
 public:
  // Null facilities throw std::invalid_argument.
  PanelEnvironment(std::shared_ptr<AppearanceSource> appearance,
                   std::shared_ptr<DisplayOptions> displayOptions);
  PanelEnvironment(const PanelEnvironment&) = delete;
  PanelEnvironment& operator=(const PanelEnvironment&) = delete;

  const std::shared_ptr<AppearanceSource>& appearance() const { return appearance_; }
  const std::shared_ptr<DisplayOptions>& displayOptions() const { return displayOptions_; }
  HUDContrast& contrast() { return contrast_; }
  HUDTheme& theme() { return theme_; }
  const HUDPanelSupport& support() const { return support_; }
  CaptureExclusion& captureExclusion() { return captureExclusion_; }
  QtScreens& screens() { return screens_; }

 private:
  std::shared_ptr<AppearanceSource> appearance_;
  std::shared_ptr<DisplayOptions> displayOptions_;
  HUDContrast contrast_;
  HUDTheme theme_;
  HUDPanelSupport support_;
  CaptureExclusion captureExclusion_;
  QtScreens screens_;
};

}  // namespace quendix::design
