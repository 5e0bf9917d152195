#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <functional>

#include "foundation/MainLoop.h"

namespace quendix::test {

// A case on real windows: Qt's events and the main queue are pumped
// together, as the program's own loop does, while it waits on the display.
class QtLoopTest : public ::testing::Test {
 protected:
  // Pumps until `condition` holds or `timeout` has passed; the condition's
  // last answer.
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
  void pumpFor(std::chrono::milliseconds time) {
    pumpUntil([] { return false; }, time);
  }

  MainLoop loop;
};

}  // namespace quendix::test
