#pragma once

#include "support/ShellOutput.h"

// Linking `quendix_test_qt_x11` gives a test program one QApplication on the
// X display of the test environment (none without DISPLAY: each case then
// skips on `qApp` being null), and these probes of that display.

namespace quendix::test {

// The window xdotool reports active, or 0.
unsigned long activeWindow();

// Whether xwininfo reports `window` mapped and shown.
bool isViewable(unsigned long window);

}  // namespace quendix::test
