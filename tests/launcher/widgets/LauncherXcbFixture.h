#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <chrono>
#include <functional>
#include <string>

#include "foundation/MainLoop.h"
#include "support/qt/XDisplay.h"

namespace quendix::launcher {

// The launcher's panel on the X display of the test environment: Qt's
// events and the main queue pumped together, and keys typed into the panel.
class LauncherXcbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qApp) GTEST_SKIP() << "needs an X display (scripts/with-test-env.sh)";
  }
  bool pumpUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      loop.runPending();
      if (condition()) return true;
      QThread::msleep(10);
    }
    return condition();
  }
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
  MainLoop loop;
};

}  // namespace quendix::launcher
