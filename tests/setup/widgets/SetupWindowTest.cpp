#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "account/AccountTestSupport.h"
#include "account/SignInFlow.h"
#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/ToastCenter.h"
#include "design/widgets/HUDButton.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "setup/SetupSourceValues.h"
#include "setup/widgets/SetupRows.h"
#include "setup/widgets/SetupView.h"
#include "setup/widgets/SetupWindow.h"

// The setup window offscreen, made by its controller, over the real
// sign-in flow and authentication service; the test hands the sign-in back
// as the browser would.
namespace quendix::test {
namespace {

using setup::SetupScreen;
using setup::SetupStep;
using P = SetupPermission;
using S = SetupPermissionStatus;

void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class SetupWindowTest : public AuthFixture, protected SetupSourceValues {
 protected:
  SetupWindowTest() {
    statuses_.set({{P::screenRecording, S::notAllowed}});
    SignInFlow::Shell shell;
    shell.openURL = [this](const std::string& url, UrlOpener::Done done) {
      browser_.push_back(url);
      done(true);
    };
    shell.isSignInWindowVisible = [] { return false; };
    shell.isSetupWindowVisible = [this] { return controller_ && controller_->isVisible(); };
    shell.didSignIn = [this](SignInFlow::Origin) {
      email_.set(auth_.userEmail());
      isSignedIn_.set(true);
    };
    flow_ = std::make_unique<SignInFlow>(auth_, shell, "https://app.quendix.test");

    setup::QtSetupWindowServices services;
    services.sources = [this] {
      SetupScreen::Sources s = publishedSources();
      s.flow = flow_.get();
      s.beginSignIn = [this] { return auth_.beginSignIn(false, false); };
      s.cancelPendingSignIn = [this] { auth_.setPendingSignIn(std::nullopt); };
      return s;
    };
    services.siteBase = "https://quendix.test";
    services.toasts = &toasts_;
    services.contrast = &contrast_;
    services.appearance = std::make_shared<FakeAppearanceSource>();
    services.defaults = defaults_.get();
    setup::SetupWindowController::Environment env;
    env.defaults = defaults_.get();
    env.makeWindow = [this, factory = setup::qtSetupWindowFactory(services)](
                         std::optional<SetupStep> anchor, std::function<void()> openRecorder,
                         std::function<void(P)> restart) {
      auto window = factory(anchor, std::move(openRecorder), std::move(restart));
      window_ = std::dynamic_pointer_cast<setup::QtSetupWindow>(window);
      return window;
    };
    controller_ = std::make_unique<setup::SetupWindowController>(std::move(env));
  }
  ~SetupWindowTest() override { controller_.reset(); }

  setup::SetupView& view() { return *window_->view(); }
  QString accountTitle() {
    auto* row = view().accountRow();
    auto* setupRow = dynamic_cast<setup::SetupRowWidget*>(row);
    return setupRow ? setupRow->textPart()->accessibleName() : QString();
  }

  design::RecordingAnnouncer announcer_{[](const std::string&) {}};
  design::ToastCenter toasts_{announcer_};
  design::HUDContrast contrast_{std::make_shared<FakeDisplayOptions>()};
  AuthService auth_{dependencies()};
  std::unique_ptr<SignInFlow> flow_;
  std::unique_ptr<setup::SetupWindowController> controller_;
  std::shared_ptr<setup::QtSetupWindow> window_;
  std::vector<std::string> browser_;
};

TEST_F(SetupWindowTest, SignInFinishedByTheBrowserTurnsTheAccountRowToSignedIn) {
  controller_->show(std::nullopt);
  pump();
  ASSERT_TRUE(window_);
  EXPECT_TRUE(controller_->isVisible());
  EXPECT_EQ(window_->widget()->windowTitle(), QStringLiteral("Set up Quendix"));
  EXPECT_EQ(accountTitle(), QStringLiteral("Sign in, required, not done."));

  ASSERT_TRUE(view().defaultButton());
  view().defaultButton()->click();
  pump();
  ASSERT_EQ(browser_.size(), 1u);
  EXPECT_EQ(flow_->origin.value(), SignInFlow::Origin::setup);
  EXPECT_TRUE(accountTitle().startsWith(QStringLiteral("Finish signing in in your browser")));
  EXPECT_FALSE(view().defaultButton()) << "nothing answers Return while the browser has it";

  EXPECT_TRUE(flow_->handleCallback(handBack()));
  pump();
  EXPECT_EQ(accountTitle(), QStringLiteral("Sign in, done. Signed in as ada@x.test."));
  ASSERT_TRUE(view().defaultButton());
  EXPECT_EQ(view().defaultButton()->text(), QStringLiteral("Check Again"));

  // Closing only hides; the same window and page come back.
  auto* page = window_->view();
  window_->performClose();
  pump();
  EXPECT_FALSE(controller_->isVisible());
  controller_->show(SetupStep::agreement());
  pump();
  EXPECT_EQ(window_->view(), page);
}

}  // namespace
}  // namespace quendix::test
