#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "shell/AppStateModel.h"
#include "shell/StatusBarMenuController.h"
#include "shell/widgets/StatusItem.h"
#include "shell/widgets/StatusMenu.h"
#include "support/StatusMenuSources.h"
#include "support/qt/XDisplayTest.h"

// The status item's own window on a real display (Xvfb and openbox, which
// has no tray), clicked with xdotool as a person would.

namespace quendix {
namespace {

using namespace std::chrono_literals;

class StatusItemWindowTest : public test::XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped()) return;
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray host runs";
    model.isSignedIn.set(true);
    model.requiredPermissionsGranted.set(true);
    model.hasAgreedToRecording.set(true);
  }

  static StatusBarMenuController::Sources sources() {
    auto s = test::restingStatusMenuSources();
    s.bindings = [] { return ShortcutBinding::defaultBindings(); };
    return s;
  }
  StatusBarMenuController::Actions actions() {
    StatusBarMenuController::Actions a;
    a.showLauncher = [this] { calls.push_back("showLauncher"); };
    a.stopAndUpload = [this] { calls.push_back("stopAndUpload"); };
    return a;
  }

  design::RecordingAnnouncer announcer;
  AppStateModel model{{}, announcer};
  std::vector<std::string> calls;
  StatusBarMenuController controller{model, sources(), actions()};
  StatusItem item{controller};
};

TEST_F(StatusItemWindowTest, XdotoolFindsItAndItsClicksReachTheLauncherAndTheMenu) {
  const std::string before = test::shellOutput("xdotool getactivewindow");
  item.install();
  QWidget* window = item.fallbackWindow();
  ASSERT_NE(window, nullptr);
  const std::string id = std::to_string(window->winId());

  // Found by its class instance and by its title.
  std::string found;
  ASSERT_TRUE(pumpUntil([&] {
    found = test::shellOutput("xdotool search --classname quendix-status-item");
    return found.find(id) != std::string::npos;
  })) << found;
  EXPECT_NE(test::shellOutput("xdotool search --name quendix-status-item").find(id),
            std::string::npos);
  EXPECT_NE(test::shellOutput("xprop -id " + id + " _NET_WM_DESKTOP").find("4294967295"),
            std::string::npos);
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(window->winId()); }));

  test::shellOutput("xdotool mousemove --window " + id + " 8 8 click 1");
  ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"showLauncher"});
  EXPECT_FALSE(item.menu()->isVisible());
  // The item never takes the focus.
  EXPECT_EQ(test::shellOutput("xdotool getactivewindow"), before);

  test::shellOutput("xdotool mousemove --window " + id + " 8 8 click 3");
  ASSERT_TRUE(pumpUntil([&] { return item.menu()->isVisible(); }));
  EXPECT_FALSE(item.menu()->actions().isEmpty());
  test::shellOutput("xdotool key Escape");
  EXPECT_TRUE(pumpUntil([&] { return !item.menu()->isVisible(); }));

  // A click on the item while its menu is open only closes the menu.
  test::shellOutput("xdotool mousemove --window " + id + " 8 8 click 3");
  ASSERT_TRUE(pumpUntil([&] { return item.menu()->isVisible(); }));
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(item.menu()->winId()); }));
  test::shellOutput("xdotool mousemove --window " + id + " 8 8 click 1");
  EXPECT_TRUE(pumpUntil([&] { return !item.menu()->isVisible(); }));
  pumpUntil([] { return false; }, 300ms);
  EXPECT_FALSE(item.menu()->isVisible());
  if (item.menu()->isVisible()) item.menu()->close();
  EXPECT_EQ(calls.size(), 1u);
}

// How a person (or the program's own end-to-end test) stops a recording
// from the menu with the keyboard alone: the header is skipped, Pause comes
// first, then "Stop and upload".
TEST_F(StatusItemWindowTest, StopAndUploadIsReachedFromTheKeyboard) {
  item.install();
  model.activity.set(AppStateModel::Activity::of(AppStateModel::Activity::Kind::recording));
  model.elapsedSeconds.set(12);
  QWidget* window = item.fallbackWindow();
  ASSERT_NE(window, nullptr);
  const std::string id = std::to_string(window->winId());
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(window->winId()); }));

  test::shellOutput("xdotool mousemove --window " + id + " 8 8 click 1");
  ASSERT_TRUE(pumpUntil([&] { return item.menu()->isVisible(); }));
  // The menu takes the keyboard once it is mapped.
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(item.menu()->winId()); }));
  test::shellOutput("xdotool key Down Down Return");
  EXPECT_TRUE(pumpUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"stopAndUpload"});
  if (item.menu()->isVisible()) item.menu()->close();
}

}  // namespace
}  // namespace quendix
