#include "support/qt/XDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

namespace quendix::test {
namespace {

class XDisplayEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) return;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "quendix_x11_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment);

}  // namespace

unsigned long activeWindow() {
  return std::strtoul(shellOutput("xdotool getactivewindow").c_str(), nullptr, 10);
}

bool isViewable(unsigned long window) {
  return shellOutput("xwininfo -id " + std::to_string(window)).find("IsViewable") !=
         std::string::npos;
}

}  // namespace quendix::test
