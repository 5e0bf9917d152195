#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/screen_capture/PrivateXDisplay.h"

namespace quendix::test {

// A test program's own Xvfb and window manager with one QApplication on
// them. Register it once with
// `AddGlobalTestEnvironment`; `display()` is null before set-up, and not
// running when Xvfb could not start (cases then fail with a message rather
// than touch the shared display).
class PrivateXDisplayApplication final : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<PrivateXDisplay>();
    if (!display_->isRunning()) return;
    setenv("DISPLAY", display_->name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "quendix_x11_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    display_.reset();
  }
  PrivateXDisplay* display() const { return display_.get(); }
  // The display is up with the application on it.
  bool isRunning() const { return display_ && display_->isRunning() && app_; }

 private:
  std::unique_ptr<PrivateXDisplay> display_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace quendix::test
