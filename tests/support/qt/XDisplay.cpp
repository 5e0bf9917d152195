#include "support/qt/XDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

std::string shellOutput(const std::string& command) {
  std::string out;
  std::array<char, 512> buffer{};
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
  }
  return out;
}

unsigned long activeWindow() {
  return std::strtoul(shellOutput("xdotool getactivewindow").c_str(), nullptr, 10);
}

}  // namespace quendix::test
