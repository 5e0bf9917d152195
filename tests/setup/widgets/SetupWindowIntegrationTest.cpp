#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/ToastCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/hotkeys/XTestClient.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "setup/widgets/SetupView.h"
#include "setup/widgets/SetupWindow.h"
#include "support/qt/PrivateXDisplayApplication.h"
#include "support/qt/QtLoopTest.h"

// The setup window on a real X display under a window manager: its size,
// and Return typed through xdotool pressing the page's one default button.
namespace quendix::setup {
namespace {

auto* const gEnvironment = static_cast<test::PrivateXDisplayApplication*>(
    ::testing::AddGlobalTestEnvironment(new test::PrivateXDisplayApplication));

using P = SetupPermission;
using S = SetupPermissionStatus;

class SetupOnX11 : public test::QtLoopTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gEnvironment->isRunning()) << "needs Xvfb and openbox";
    other = std::make_unique<test::XTestClient>(gEnvironment->display()->name());
  }

  std::unique_ptr<test::XTestClient> other;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  design::ToastCenter toasts{announcer};
  Published<bool> isSignedIn{false};
  Published<bool> hasAgreed{false};
  Published<SetupPermissionsModel::Statuses> statuses{
      SetupPermissionsModel::Statuses{{P::screenRecording, S::notAllowed}}};
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
};

TEST_F(SetupOnX11, OpensAt800By1000AndReturnPressesTheNextStepsButton) {
  int signIns = 0;
  std::vector<P> requested;
  QtSetupWindowServices services;
  services.appearance = std::make_shared<FakeAppearanceSource>();
  services.defaults = defaults.get();
  services.contrast = &contrast;
  services.sources = [&] {
    SetupScreen::Sources s;
    s.isSignedIn = &isSignedIn;
    s.hasAgreed = &hasAgreed;
    s.statuses = &statuses;
    s.beginSignIn = [&] {
      ++signIns;
      return std::optional<std::string>{};
    };
    s.requestPermission = [&](P p) { requested.push_back(p); };
    return s;
  };
  services.toasts = &toasts;
  std::shared_ptr<QtSetupWindow> window;
  SetupWindowController::Environment env;
  env.defaults = defaults.get();
  env.makeWindow = [&, factory = qtSetupWindowFactory(services)](std::optional<SetupStep> anchor,
                                                                 std::function<void()> openRecorder,
                                                                 std::function<void(P)> restart) {
    window = std::dynamic_pointer_cast<QtSetupWindow>(
        factory(anchor, std::move(openRecorder), std::move(restart)));
    return window;
  };
  SetupWindowController controller(std::move(env));
  controller.show(std::nullopt);
  ASSERT_TRUE(window);
  QWidget* widget = window->widget();
  ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == widget; }))
      << "the window did not take the keyboard";
  EXPECT_EQ(widget->size(), QSize(800, 1000));
  EXPECT_EQ(widget->windowTitle(), QStringLiteral("Set up Quendix"));

  ASSERT_TRUE(other->xdotool("key Return"));
  ASSERT_TRUE(pumpUntil([&] { return signIns == 1; })) << "Return did not press Sign in";

  isSignedIn.set(true);
  ASSERT_TRUE(other->xdotool("key Return"));
  ASSERT_TRUE(pumpUntil([&] { return requested.size() == 1; }));
  EXPECT_EQ(requested.front(), P::screenRecording);

  // The agreement has no button: Return does nothing.
  statuses.set({{P::screenRecording, S::allowed},
                {P::accessibility, S::allowed},
                {P::inputMonitoring, S::allowed}});
  ASSERT_TRUE(other->xdotool("key Return"));
  pumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(requested.size(), 1u);

  window->performClose();
  ASSERT_TRUE(pumpUntil([&] { return !controller.isVisible(); }));
}

// The rows turn from "checking" as the window opens, as the program's first
// checks answer: at its size on a desktop the page fits, and no scroll bar
// stands over the empty space below it.
TEST_F(SetupOnX11, RowsArrivingAsItOpensLeaveNoScrollBarOverTheFittingPage) {
  statuses.set({});
  QtSetupWindowServices services;
  services.appearance = std::make_shared<FakeAppearanceSource>();
  services.defaults = defaults.get();
  services.contrast = &contrast;
  services.sources = [&] {
    SetupScreen::Sources s;
    s.isSignedIn = &isSignedIn;
    s.hasAgreed = &hasAgreed;
    s.statuses = &statuses;
    return s;
  };
  services.toasts = &toasts;
  std::shared_ptr<QtSetupWindow> window;
  SetupWindowController::Environment env;
  env.defaults = defaults.get();
  env.makeWindow = [&, factory = qtSetupWindowFactory(services)](std::optional<SetupStep> anchor,
                                                                 std::function<void()> openRecorder,
                                                                 std::function<void(P)> restart) {
    window = std::dynamic_pointer_cast<QtSetupWindow>(
        factory(anchor, std::move(openRecorder), std::move(restart)));
    return window;
  };
  SetupWindowController controller(std::move(env));
  controller.show(std::nullopt);
  ASSERT_TRUE(window);
  // The first check answers as the page appears, before it is laid out.
  statuses.set({{P::screenRecording, S::allowed},
                {P::accessibility, S::allowed},
                {P::inputMonitoring, S::allowed},
                {P::microphone, S::allowed},
                {P::camera, S::notAllowed}});
  QWidget* widget = window->widget();
  ASSERT_TRUE(pumpUntil([&] { return widget->isVisible() && widget->size() == QSize(800, 1000); }));
  pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  QScrollArea* scroll = window->view()->scrollArea();
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
      << "page " << scroll->widget()->height() << " in " << scroll->viewport()->height();

  // Shorter than its page, the window scrolls just to the page's end.
  widget->resize(800, 600);
  ASSERT_TRUE(pumpUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
  const int rows = scroll->widget()->heightForWidth(scroll->viewport()->width());
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), rows - scroll->viewport()->height());

  window->performClose();
  ASSERT_TRUE(pumpUntil([&] { return !controller.isVisible(); }));
}

}  // namespace
}  // namespace quendix::setup
