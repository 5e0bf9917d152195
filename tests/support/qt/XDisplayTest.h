#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <string>

#include "support/qt/QtLoopTest.h"
#include "support/qt/XDisplay.h"

namespace quendix::test {

// A case on the X display of the test environment (`quendix_test_qt_x11`),
// skipped where there is none.
class XDisplayTest : public QtLoopTest {
 protected:
  void SetUp() override {
    if (!qApp) GTEST_SKIP() << "needs an X display (scripts/with-test-env.sh)";
  }

  // Waits for xdotool to report `window` active. A window manager may leave
  // a new window of a program without user input unfocused: after
  // `patience` it is asked to activate the window.
  bool waitForActive(unsigned long window,
                     std::chrono::milliseconds patience = std::chrono::seconds(1)) {
    if (!pumpUntil([&] { return activeWindow() == window; }, patience))
      shellOutput("xdotool windowactivate " + std::to_string(window));
    return pumpUntil([&] { return activeWindow() == window; });
  }
};

}  // namespace quendix::test
