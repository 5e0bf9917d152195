#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <memory>

namespace quendix::test {

// One QApplication for the whole test program, on `platform` ("offscreen",
// or empty for the display of the test environment), with the pinned font.
class QtProgramEnvironment final : public ::testing::Environment {
 public:
  explicit QtProgramEnvironment(const char* platform) : platform_(platform) {}
  void SetUp() override {
    if (*platform_) setenv("QT_QPA_PLATFORM", platform_, 1);
    static int argc = 1;
    static char name[] = "quendix_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  }
  void TearDown() override { app_.reset(); }

 private:
  const char* platform_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace quendix::test
