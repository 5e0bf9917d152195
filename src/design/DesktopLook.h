#pragma once

#include <memory>

#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

// The colour scheme and display options the program was given, as the
// design objects it shares among many widgets follow them
// (HUDContrast::shared, HUDPanelSupport::shared, the panels' theme) and as
// widgets made deep in a window read Reduce Motion. The program installs its
// own at start, before it makes a window; the test support installs fakes.
//
// Main thread only.
class DesktopLook {
 public:
  // Replaces what an earlier install put in place as long as nothing has
  // read it yet: a shared object made over it would go on following the
  // earlier ones, so an install after a read throws std::logic_error. Null
  // facilities throw std::invalid_argument.
  static void install(std::shared_ptr<AppearanceSource> appearance,
                      std::shared_ptr<DisplayOptions> displayOptions);

  // What was installed; before any install, a wiring fault that throws
  // std::logic_error.
  static const std::shared_ptr<AppearanceSource>& appearance();
  static const std::shared_ptr<DisplayOptions>& displayOptions();
};

}  // namespace quendix::design
