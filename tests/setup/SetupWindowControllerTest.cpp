#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "setup/SetupWindowController.h"

namespace quendix::setup {
namespace {

struct FakeSetupWindow final : SetupWindow {
  void show(bool focusContent, Size size, Size minSize) override {
    ++shows;
    visible = true;
    focused = focusContent;
    lastSize = size;
    lastMinSize = minSize;
  }
  void performClose() override {
    ++closes;
    visible = false;
  }
  bool isVisible() const override { return visible; }
  int shows = 0;
  int closes = 0;
  bool visible = false;
  bool focused = false;
  Size lastSize, lastMinSize;
};

class SetupWindowControllerTest : public ::testing::Test {
 protected:
  SetupWindowControllerTest() : scopedClock_(clock_) {}

  std::unique_ptr<SetupWindowController> make() {
    SetupWindowController::Environment env;
    env.defaults = defaults_.get();
    env.makeWindow = [this](std::optional<SetupStep> anchor, std::function<void()> openRecorder,
                            std::function<void(SetupPermission)> restart) {
      anchors_.push_back(anchor);
      openRecorder_ = std::move(openRecorder);
      restart_ = std::move(restart);
      window_ = std::make_shared<FakeSetupWindow>();
      return window_;
    };
    env.activateApplication = [this] { ++activations_; };
    env.playTour = [this](std::function<void()> onClose) {
      ++tours_;
      tourClosed_ = std::move(onClose);
    };
    env.showLauncher = [this] { events_.push_back("launcher"); };
    env.resumeStoredUploads = [this] { events_.push_back("resume"); };
    env.showMenuBarToast = [this](const std::string& title, const std::string& message) {
      events_.push_back("tip");
      toasts_.push_back(title + " | " + message);
    };
    env.bindings = [this] { return bindings_; };
    env.relaunch = [this] { ++relaunches_; };
    return std::make_unique<SetupWindowController>(std::move(env));
  }

  VirtualClock clock_;
  ScopedClock scopedClock_;
  MainLoop loop_;
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  std::shared_ptr<FakeSetupWindow> window_;
  std::vector<std::optional<SetupStep>> anchors_;
  std::function<void()> openRecorder_;
  std::function<void(SetupPermission)> restart_;
  std::function<void()> tourClosed_;
  std::vector<ShortcutBinding> bindings_ = ShortcutBinding::defaultBindings();
  std::vector<std::string> events_;
  std::vector<std::string> toasts_;
  int activations_ = 0;
  int tours_ = 0;
  int relaunches_ = 0;
};

TEST_F(SetupWindowControllerTest, WindowIsMadeOnceAndKeepsItsFirstAnchor) {
  auto controller = make();
  controller->show(SetupStep::agreement());
  ASSERT_TRUE(window_);
  EXPECT_EQ(window_->lastSize, (Size{800, 1000}));
  EXPECT_EQ(window_->lastMinSize, (Size{800, 600}));
  EXPECT_TRUE(window_->focused);
  EXPECT_TRUE(controller->isVisible());
  controller->show(SetupStep::signIn());
  EXPECT_EQ(anchors_, (std::vector<std::optional<SetupStep>>{SetupStep::agreement()}));
  EXPECT_EQ(window_->shows, 2);
  EXPECT_EQ(activations_, 2);
}

TEST_F(SetupWindowControllerTest, ReopenAfterRelaunchIsConsumedOnceWithItsAnchor) {
  auto controller = make();
  controller->show(std::nullopt);
  restart_(SetupPermission::inputMonitoring);
  EXPECT_EQ(relaunches_, 1);
  EXPECT_EQ(defaults_->stringForKey(SetupWindowController::kReopenAfterRelaunchKey),
            "inputMonitoring");

  // The next run.
  window_.reset();
  anchors_.clear();
  auto next = make();
  EXPECT_TRUE(next->consumeReopenAfterRelaunch());
  EXPECT_FALSE(defaults_->object(SetupWindowController::kReopenAfterRelaunchKey));
  EXPECT_EQ(next->pendingAnchor(), SetupStep::permission(SetupPermission::inputMonitoring));
  next->showAtPendingAnchor();
  next->showAtPendingAnchor();
  EXPECT_EQ(anchors_, (std::vector<std::optional<SetupStep>>{
                          SetupStep::permission(SetupPermission::inputMonitoring)}));
  EXPECT_FALSE(next->pendingAnchor());

  // The run after that opens as usual.
  EXPECT_FALSE(make()->consumeReopenAfterRelaunch());

  // A value that names no permission still reopens once, without an anchor.
  defaults_->set(SetupWindowController::kReopenAfterRelaunchKey, std::string("teleport"));
  auto other = make();
  EXPECT_TRUE(other->consumeReopenAfterRelaunch());
  EXPECT_FALSE(other->pendingAnchor());
  EXPECT_FALSE(other->consumeReopenAfterRelaunch());
}

TEST_F(SetupWindowControllerTest, FinishWithAnUnseenTourPlaysItAndTipsWhenItCloses) {
  auto controller = make();
  controller->show(std::nullopt);
  openRecorder_();
  EXPECT_EQ(window_->closes, 1);
  EXPECT_EQ(tours_, 1);
  EXPECT_TRUE(events_.empty());
  tourClosed_();
  loop_.runPending();
  EXPECT_EQ(events_, (std::vector<std::string>{"launcher", "tip", "resume"}));
  EXPECT_EQ(toasts_,
            std::vector<std::string>{
                "Quendix lives in your system tray | Press Alt+Shift+R to record from anywhere."});
}

TEST_F(SetupWindowControllerTest, FinishWithASeenTourTipsAtOnceAndOnlyOnce) {
  defaults_->set(SetupWindowController::kTourSeenVersionKey, 1);
  auto controller = make();
  controller->show(std::nullopt);
  controller->finish();
  loop_.runPending();
  EXPECT_EQ(tours_, 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"launcher", "tip", "resume"}));
  EXPECT_TRUE(defaults_->boolForKey(SetupWindowController::kMenuBarTipShownKey));

  // Reopened from the status menu and finished again: no second tip.
  events_.clear();
  controller->show(std::nullopt);
  controller->finish();
  loop_.runPending();
  EXPECT_EQ(events_, (std::vector<std::string>{"launcher", "resume"}));
  EXPECT_EQ(toasts_.size(), 1u);
}

TEST_F(SetupWindowControllerTest, TipWithoutAnOpenLauncherShortcutSaysClick) {
  auto set = ShortcutBinding::defaultBinding(ShortcutAction::openLauncher);
  auto disabled = set;
  disabled.isEnabled = false;
  auto noKey = set;
  noKey.keyCode = kNoShortcutKey;
  const std::string click = "Click it to record from anywhere.";
  EXPECT_EQ(SetupWindowController::menuBarTipMessage({set}),
            "Press Alt+Shift+R to record from anywhere.");
  EXPECT_EQ(SetupWindowController::menuBarTipMessage({disabled}), click);
  EXPECT_EQ(SetupWindowController::menuBarTipMessage({noKey}), click);
  EXPECT_EQ(SetupWindowController::menuBarTipMessage({}), click);
  // Only the first open-launcher binding counts.
  EXPECT_EQ(SetupWindowController::menuBarTipMessage({disabled, set}), click);
}

TEST_F(SetupWindowControllerTest, CallbacksDoNothingOnceTheControllerIsGone) {
  auto controller = make();
  controller->show(std::nullopt);
  controller.reset();
  openRecorder_();
  restart_(SetupPermission::camera);
  EXPECT_EQ(window_->closes, 0);
  EXPECT_EQ(relaunches_, 0);
  EXPECT_FALSE(defaults_->object(SetupWindowController::kReopenAfterRelaunchKey));
}

}  // namespace
}  // namespace quendix::setup
