#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>

#include "design/widgets/InfoButton.h"

// On a real X display (the offscreen platform grabs no pointer, so Qt never
// passes on the press that closes a popup): the explanation of a setting
// opens and closes on repeated clicks of its button.
namespace quendix::design {
namespace {

class XcbEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) return;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "design_integration_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XcbEnvironment);

void settle() {
  for (int i = 0; i < 10; ++i) {
    QTest::qWait(20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

bool xdotool(const QString& arguments) {
  return std::system(("xdotool " + arguments).toLocal8Bit().constData()) == 0;
}

// A click as a hand gives it, the release a moment after the press.
void click() {
  ASSERT_TRUE(xdotool("mousedown 1"));
  settle();
  ASSERT_TRUE(xdotool("mouseup 1"));
  settle();
}

TEST(InfoPopoverXcbTest, RepeatedClicksOpenAndCloseTheExplanation) {
  if (qApp == nullptr) GTEST_SKIP() << "no X display (run under scripts/with-test-env.sh)";
  QWidget window;
  window.setWindowTitle("quendix-info-popover-test");
  window.resize(240, 120);
  auto* layout = new QVBoxLayout(&window);
  auto* button = new HUDInfoButton("Countdown", "Counts down before the recording starts.");
  layout->addWidget(button);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  const QPoint centre = button->mapToGlobal(button->rect().center());
  ASSERT_TRUE(xdotool(QString("mousemove %1 %2").arg(centre.x()).arg(centre.y())));
  settle();
  for (int round = 0; round < 3; ++round) {
    click();
    ASSERT_TRUE(button->isShown()) << round;
    click();
    EXPECT_FALSE(button->isShown()) << round;
  }
}

}  // namespace
}  // namespace quendix::design
