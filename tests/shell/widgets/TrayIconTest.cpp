#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "shell/AppStateModel.h"
#include "shell/StatusBarMenuController.h"
#include "shell/widgets/StatusItem.h"
#include "shell/widgets/StatusMenu.h"
#include "support/ShellOutput.h"
#include "support/StatusMenuSources.h"
#include "support/qt/QtLoopTest.h"

// The status item as a real tray icon: the program starts its own display
// and tray host (trayer, an XEmbed tray) and clicks the icon there with
// xdotool. Skipped where trayer is not installed.

namespace quendix {
namespace {

using namespace std::chrono_literals;

bool trayHostRuns() {
  return test::shellOutput("xwininfo -root -tree").find("panel") != std::string::npos;
}

// A display of its own, so that no other program on the shared test display
// finds a tray host while this one runs, and each case (a process of its
// own) has its own tray.
class TrayEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (test::shellOutput("command -v trayer").empty()) return;
    display_ = std::make_unique<test::PrivateXDisplay>();
    if (!display_->isRunning()) return;
    setenv("DISPLAY", display_->name().c_str(), 1);
    trayer_ = std::atoi(
        test::shellOutput("trayer --edge top --align right --widthtype request --height 24 "
                          ">/dev/null 2>&1 & echo $!")
            .c_str());
    waitFor(trayHostRuns);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char program[] = "shell_tray_icon_tests";
    static char* argv[] = {program, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    if (trayer_ > 0) kill(trayer_, SIGTERM);
    display_.reset();
  }

 private:
  static bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) QThread::msleep(50);
    return condition();
  }

  std::unique_ptr<test::PrivateXDisplay> display_;
  pid_t trayer_ = 0;
  std::unique_ptr<QApplication> app_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TrayEnvironment);

class TrayIconTest : public test::QtLoopTest {
 protected:
  void SetUp() override {
    if (!qApp) GTEST_SKIP() << "needs a display and trayer";
    if (!QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "the tray host did not start";
    model.isSignedIn.set(true);
    model.requiredPermissionsGranted.set(true);
    model.hasAgreedToRecording.set(true);
  }
  void TearDown() override {
    if (qApp && item.menu()->isVisible()) item.menu()->close();
  }

  // Clicks the middle of the icon where the tray host put it.
  void clickIcon(const std::string& clickArguments) {
    const auto where = item.anchor();
    ASSERT_TRUE(where);
    test::shellOutput("xdotool mousemove " + std::to_string(int(where->x + where->width / 2)) +
                      " " + std::to_string(int(where->y + where->height / 2)) + " " +
                      clickArguments);
  }

  StatusBarMenuController::Actions actions() {
    StatusBarMenuController::Actions a;
    a.showLauncher = [this] { calls.push_back("showLauncher"); };
    return a;
  }

  design::RecordingAnnouncer announcer;
  AppStateModel model{{}, announcer};
  std::vector<std::string> calls;
  StatusBarMenuController controller{model, test::restingStatusMenuSources(), actions()};
  StatusItem item{controller};
};

TEST_F(TrayIconTest, IconInTheTrayAnchorsAndTakesItsClicks) {
  item.install();
  ASSERT_NE(item.trayIcon(), nullptr);
  EXPECT_EQ(item.fallbackWindow(), nullptr);
  // Embedded in the tray at the top right of the screen.
  ASSERT_TRUE(pumpUntil([&] { return item.anchor() && item.anchor()->x > 640; }));
  const QRect geometry = item.trayIcon()->geometry();
  EXPECT_EQ(item.anchor(), (Rect{double(geometry.x()), double(geometry.y()),
                                 double(geometry.width()), double(geometry.height())}));
  EXPECT_EQ(item.trayIcon()->toolTip(), QStringLiteral("Quendix"));

  clickIcon("click 1");
  ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"showLauncher"});
  EXPECT_FALSE(item.menu()->isVisible());
  // Two quick clicks are two clicks, as on the item's own window.
  pumpFor(std::chrono::milliseconds(QApplication::doubleClickInterval() + 100));
  clickIcon("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(pumpUntil([&] { return calls.size() == 3; })) << calls.size() << " clicks";
  calls.resize(1);

  clickIcon("click 3");
  ASSERT_TRUE(pumpUntil([&] { return item.menu()->isVisible(); }));
  // Under the icon.
  EXPECT_EQ(item.menu()->pos().y(), geometry.bottom() + 1);
  item.menu()->close();
  ASSERT_TRUE(pumpUntil([&] { return !item.menu()->isVisible(); }));

  clickIcon("keydown ctrl click 1 keyup ctrl");
  EXPECT_TRUE(pumpUntil([&] { return item.menu()->isVisible(); }));
  EXPECT_EQ(calls.size(), 1u);

  // A title shows as the tooltip.
  item.menu()->close();
  model.activity.set(AppStateModel::Activity::countdown(3));
  ASSERT_TRUE(pumpUntil([&] { return item.trayIcon()->toolTip() == QStringLiteral("3"); }));
}

TEST_F(TrayIconTest, TheLiveDotPulsesInTheIconTheTrayDraws) {
  item.install();
  model.activity.set(AppStateModel::Activity::of(AppStateModel::Activity::Kind::recording));
  ASSERT_TRUE(pumpUntil([&] { return item.isPulsing(); }));
  // The dot sits in the middle of the icon; its opacity goes 1 to 0.35 and
  // back in two seconds.
  int lowest = 255, highest = 0;
  const bool faded = pumpUntil(
      [&] {
        const QImage icon = item.trayIcon()->icon().pixmap(22, 22).toImage();
        const int alpha = icon.pixelColor(11, 11).alpha();
        lowest = std::min(lowest, alpha);
        highest = std::max(highest, alpha);
        return lowest <= 140 && highest >= 240;
      },
      6s);
  EXPECT_TRUE(faded) << "the dot's alpha stayed within " << lowest << " to " << highest;

  model.activity.set(AppStateModel::Activity::of(AppStateModel::Activity::Kind::idle));
  ASSERT_TRUE(pumpUntil([&] { return !item.isPulsing(); }));
}

}  // namespace
}  // namespace quendix
