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

// The status item follows the tray host: trayer starts 3 s after the item,
// is killed, then starts again; the item moves from its own window into the
// tray, back to the window and into the tray again, clickable each time.
// Skipped where trayer is not installed.

namespace quendix {
namespace {

using namespace std::chrono_literals;

class TrayHostEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (test::shellOutput("command -v trayer").empty()) return;
    display_ = std::make_unique<test::PrivateXDisplay>();
    if (!display_->isRunning()) return;
    setenv("DISPLAY", display_->name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char program[] = "shell_tray_host_tests";
    static char* argv[] = {program, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    display_.reset();
  }

 private:
  std::unique_ptr<test::PrivateXDisplay> display_;
  std::unique_ptr<QApplication> app_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TrayHostEnvironment);

class TrayHostTest : public test::QtLoopTest {
 protected:
  void SetUp() override {
    if (!qApp) GTEST_SKIP() << "needs a display and trayer";
    model.isSignedIn.set(true);
    model.requiredPermissionsGranted.set(true);
    model.hasAgreedToRecording.set(true);
  }
  void TearDown() override { stopTrayer(); }

  void startTrayer() {
    trayer_ = std::atoi(
        test::shellOutput("trayer --edge top --align right --widthtype request --height 24 "
                          ">/dev/null 2>&1 & echo $!")
            .c_str());
  }
  void stopTrayer() {
    if (trayer_ > 0) kill(trayer_, SIGTERM);
    trayer_ = 0;
  }

  // Clicks the middle of the item, wherever it is, and waits for the click.
  bool clicked() {
    const auto where = item.anchor();
    if (!where) return false;
    const std::size_t before = calls.size();
    test::shellOutput("xdotool mousemove " + std::to_string(int(where->x + where->width / 2)) +
                      " " + std::to_string(int(where->y + where->height / 2)) + " click 1");
    return pumpUntil([&] { return calls.size() > before; });
  }
  bool inTray() {
    return item.trayIcon() != nullptr && item.fallbackWindow() == nullptr && item.anchor() &&
           item.anchor()->x > 640;
  }
  bool inWindow() {
    return item.trayIcon() == nullptr && item.fallbackWindow() != nullptr &&
           item.fallbackWindow()->isVisible();
  }

  design::RecordingAnnouncer announcer;
  AppStateModel model{{}, announcer};
  std::vector<std::string> calls;
  StatusBarMenuController controller{model, test::restingStatusMenuSources(), [this] {
                                       StatusBarMenuController::Actions a;
                                       a.showLauncher = [this] { calls.push_back("click"); };
                                       return a;
                                     }()};
  StatusItem item{controller};
  pid_t trayer_ = 0;
};

TEST_F(TrayHostTest, TheItemMovesBetweenTheWindowAndATrayThatComesAndGoes) {
  item.install();
  ASSERT_TRUE(pumpUntil([&] { return inWindow(); }));
  pumpFor(3s);  // the tray host starts 3 s after the program
  EXPECT_TRUE(clicked()) << "the window before the tray";

  startTrayer();
  ASSERT_TRUE(pumpUntil([&] { return inTray(); }, 10s)) << "into the tray that started late";
  EXPECT_TRUE(clicked()) << "in the tray";

  stopTrayer();
  ASSERT_TRUE(pumpUntil([&] { return inWindow(); }, 10s)) << "back to the window";
  EXPECT_TRUE(clicked()) << "the window after the tray went";

  startTrayer();
  ASSERT_TRUE(pumpUntil([&] { return inTray(); }, 10s)) << "into the tray again";
  EXPECT_TRUE(clicked()) << "in the tray again";
}

}  // namespace
}  // namespace quendix
