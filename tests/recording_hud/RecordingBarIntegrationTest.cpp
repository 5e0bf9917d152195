#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "design/HUDContrast.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/widgets/QtBarScreens.h"
#include "recording_hud/widgets/RecordingBarView.h"
#include "support/qt/XDisplayTest.h"

// The recording bar's real window under Xvfb and openbox
// (scripts/with-test-env.sh), driven by xdotool.

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;

class RecordingBarIntegrationTest : public test::XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped()) return;
    options->setReduceMotion(true);
  }

  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};
  design::HUDPanelSupport support{options};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
};

TEST_F(RecordingBarIntegrationTest, BarShowsAtTheBottomOfTheScreenWithoutTakingFocus) {
  QLabel active(QStringLiteral("Active"));
  active.setWindowTitle(QStringLiteral("Active window"));
  active.setGeometry(100, 100, 600, 400);
  active.show();
  active.activateWindow();
  const WId activeId = active.winId();
  ASSERT_TRUE(waitForActive(activeId));

  QtBarScreens screens([] { return std::vector<CaptureDisplay>{}; });
  auto controller = RecordingBarController::make({*defaults,
                                                  announcer,
                                                  screens,
                                                  recordingBarWindows({}, panels, nullptr, nullptr),
                                                  confirmationWindows(panels),
                                                  support,
                                                  nullptr,
                                                  {},
                                                  {},
                                                  isKeyWindow});
  controller->show();
  auto& window = design::qtWindow(*controller->panel());
  ASSERT_TRUE(pumpUntil([&] { return window.widget()->isVisible(); }));
  for (int i = 0; i < 20; ++i) pumpUntil([] { return false; }, 10ms);
  EXPECT_EQ(test::activeWindow(), activeId) << "the bar does not take the focus";

  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect bar = window.widget()->geometry();
  EXPECT_NEAR(bar.center().x(), available.center().x(), 2);
  EXPECT_NEAR(bar.bottom() + 1, available.bottom() + 1 - 24, 2);
  controller->tearDown();
}

TEST_F(RecordingBarIntegrationTest, HeldButtonComesFromTheXServer) {
  QtBarScreens screens({});
  test::shellOutput("xdotool mousemove 5 5");
  EXPECT_FALSE(screens.isLeftButtonDown());
  test::shellOutput("xdotool mousedown 1");
  EXPECT_TRUE(screens.isLeftButtonDown());
  test::shellOutput("xdotool mouseup 1");
  EXPECT_FALSE(screens.isLeftButtonDown());
  const auto all = screens.screens();
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all.front().displayUUID);
}

}  // namespace
}  // namespace quendix::hud
