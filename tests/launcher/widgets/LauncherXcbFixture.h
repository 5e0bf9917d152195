#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <string>

#include "support/qt/XDisplayTest.h"

namespace quendix::launcher {

// The launcher's panel on the X display of the test environment: Qt's
// events and the main queue pumped together, and keys typed into the panel.
class LauncherXcbFixture : public test::XDisplayTest {
 protected:
  // Types `xdotool`'s keys into the launcher and waits for `condition`.
  // Other test programs may open windows on the shared display meanwhile:
  // the launcher is given the keyboard back first, and the keys typed again
  // if they went elsewhere.
  bool keys(const std::string& xdotool, const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (test::activeWindow() != panelId_) {
        test::shellOutput("xdotool windowactivate " + std::to_string(panelId_));
        pumpUntil([&] { return test::activeWindow() == panelId_; }, std::chrono::seconds(2));
      }
      test::shellOutput("xdotool " + xdotool);
      if (pumpUntil(condition, std::chrono::seconds(3))) return true;
      if (test::activeWindow() == panelId_) return false;
    }
    return false;
  }

  unsigned long panelId_ = 0;
};

}  // namespace quendix::launcher
