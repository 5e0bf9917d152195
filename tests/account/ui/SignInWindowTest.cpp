#include <gtest/gtest.h>

#include "account/AccountTestSupport.h"
#include "account/ui/SignInWindow.h"
#include "design/panels/fake/FakeStandardWindowHost.h"

namespace quendix::test {
namespace {

using Notice = SignInFlow::Notice;
using Phase = SignInFlow::Phase;
using Kind = SignInBanner::Kind;

TEST(SignInViewState, BannerAndStateTable) {
  using HandOff = SignInFlow::HandOff;
  struct Case {
    Phase phase;
    std::optional<Notice> notice;
    bool online;
    bool takingLong;
    std::optional<SignInBanner> banner;
    bool caption;
    const char* defaultButton;
    HandOff handOff = HandOff::opened;
    std::string hint;
  };
  const SignInBanner offline{Kind::warning, kOfflineBanner, false};
  const auto noticeBanner = [](Notice notice, Kind kind) {
    return SignInBanner{kind, SignInFlow::message(notice), true};
  };
  const std::string web = "https://app.quendix.test";
  const std::string opened = signInWaitingHint(web);
  const Case cases[] = {
      {Phase::idle,
       std::nullopt,
       true,
       false,
       std::nullopt,
       false,
       "Sign in with browser",
       HandOff::opened,
       {}},
      {Phase::idle,
       std::nullopt,
       false,
       false,
       offline,
       false,
       "Sign in with browser",
       HandOff::opened,
       {}},
      // A notice hides the offline banner.
      {Phase::idle,
       Notice::expired,
       false,
       false,
       noticeBanner(Notice::expired, Kind::warning),
       false,
       "Sign in with browser",
       HandOff::opened,
       {}},
      {Phase::idle,
       Notice::rejected,
       true,
       false,
       noticeBanner(Notice::rejected, Kind::error),
       false,
       "Sign in with browser",
       HandOff::opened,
       {}},
      {Phase::idle,
       Notice::couldNotSave,
       true,
       false,
       noticeBanner(Notice::couldNotSave, Kind::error),
       false,
       "Sign in with browser",
       HandOff::opened,
       {}},
      {Phase::waiting, std::nullopt, true, false, std::nullopt, false, "Open browser again",
       HandOff::opened, opened},
      {Phase::waiting, std::nullopt, false, true, offline, true, "Open browser again",
       HandOff::opened, opened},
      // Nothing is said to be open before the desktop answered; when no
      // browser took the page, copying its link is the way on.
      {Phase::waiting, std::nullopt, true, false, std::nullopt, false, "Open browser again",
       HandOff::opening, SignInFlow::kOpeningBrowserText},
      {Phase::waiting, std::nullopt, true, false, std::nullopt, false, "Copy sign-in link",
       HandOff::failed, SignInFlow::kNoBrowserText},
      // The long-wait flag means nothing once idle.
      {Phase::idle,
       std::nullopt,
       true,
       true,
       std::nullopt,
       false,
       "Sign in with browser",
       HandOff::opened,
       {}},
      {Phase::idle,
       std::nullopt,
       true,
       false,
       std::nullopt,
       false,
       "Sign in with browser",
       HandOff::failed,
       {}},
  };
  for (const auto& c : cases) {
    const auto state = signInViewState(c.phase, c.notice, c.online, c.takingLong, c.handOff, web);
    EXPECT_EQ(state.banner, c.banner);
    EXPECT_EQ(state.waiting, c.phase == Phase::waiting);
    EXPECT_EQ(state.showsLongWaitCaption, c.caption);
    EXPECT_EQ(state.defaultButton, c.defaultButton);
    EXPECT_EQ(state.waitingHint, c.hint);
  }
}

TEST(SignInViewState, WaitingHintNamesTheWebHost) {
  EXPECT_EQ(signInWaitingHint("https://app.quendix.test"),
            "We opened app.quendix.test. If your browser asks to open Quendix, choose Open.");
  EXPECT_EQ(signInWaitingHint("http://127.0.0.1:8787/"),
            "We opened 127.0.0.1. If your browser asks to open Quendix, choose Open.");
  EXPECT_EQ(signInWaitingHint("not a url"),
            "We opened Quendix. If your browser asks to open Quendix, choose Open.");
}

class SignInWindowTest : public AuthFixture {
 protected:
  SignInWindowTest() {
    SignInFlow::Shell shell;
    shell.openURL = [this](const std::string& url, UrlOpener::Done) { opened_.push_back(url); };
    flow_ = std::make_unique<SignInFlow>(auth_, shell, "https://app.quendix.test");
    model_ = std::make_unique<SignInWindowModel>(*flow_, auth_, online_,
                                                 SignInWindowModel::Ports{[this] { ++closes_; }},
                                                 "https://app.quendix.test");
    observers_ = model_->observe([this] { ++redraws_; });
  }

  AuthService auth_{dependencies()};
  Published<bool> online_{true};
  std::unique_ptr<SignInFlow> flow_;
  std::unique_ptr<SignInWindowModel> model_;
  std::vector<Subscription> observers_;
  std::vector<std::string> opened_;
  int closes_ = 0;
  int redraws_ = 0;
};

TEST_F(SignInWindowTest, EscapeWhileWaitingGoesIdleAndASecondCloses) {
  model_->signIn(false);
  ASSERT_TRUE(model_->state().waiting);
  ASSERT_TRUE(auth_.pendingSignIn().has_value());
  flow_->notice.set(Notice::rejected);

  model_->escape();
  EXPECT_FALSE(model_->state().waiting);
  EXPECT_FALSE(auth_.pendingSignIn().has_value());
  EXPECT_EQ(flow_->notice.value(), std::nullopt);
  EXPECT_EQ(closes_, 0);

  model_->escape();
  EXPECT_EQ(closes_, 1);
}

TEST_F(SignInWindowTest, OpenAgainReusesThePageAndRegisterOpensSignUp) {
  model_->signIn(true);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_NE(opened_[0].find("/register"), std::string::npos);
  const auto pending = auth_.pendingSignIn();
  model_->openBrowserAgain();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], opened_[0]);
  EXPECT_EQ(auth_.pendingSignIn()->state, pending->state);
}

TEST_F(SignInWindowTest, DismissingTheNoticeBringsBackTheOfflineBanner) {
  online_.set(false);
  flow_->notice.set(Notice::expired);
  EXPECT_TRUE(model_->state().banner->dismissible);
  model_->dismissNotice();
  EXPECT_EQ(model_->state().banner->title, kOfflineBanner);
  online_.set(true);
  EXPECT_EQ(model_->state().banner, std::nullopt);
  EXPECT_GE(redraws_, 3);
}

TEST_F(SignInWindowTest, TheLongWaitCaptionShowsAfterSixtySeconds) {
  model_->signIn(false);
  clock_.advance(SignInFlow::kLongWait - std::chrono::seconds(1));
  loop_.runPending();
  EXPECT_FALSE(model_->state().showsLongWaitCaption);
  clock_.advance(std::chrono::seconds(1));
  loop_.runPending();
  EXPECT_TRUE(model_->state().showsLongWaitCaption);
}

TEST_F(SignInWindowTest, ControllerMakesTheWindowOnceAndCloseOnlyHidesIt) {
  design::FixedScreens screens;
  screens.all = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}}};
  auto host = std::make_shared<design::FakeStandardWindowHost>();
  int made = 0, activations = 0;
  SignInWindowController controller(
      {[&] {
         ++made;
         return design::DSStandardWindow::make(
             design::DSStandardWindow::options(design::DSStandardWindow::Kind::signIn), host,
             {screens, *defaults_, nullptr, nullptr});
       },
       [&] { ++activations; }});
  controller.closeWindow();  // nothing yet
  controller.show();
  EXPECT_TRUE(controller.isVisible());
  controller.closeWindow();
  EXPECT_FALSE(controller.isVisible());
  controller.show();
  EXPECT_TRUE(controller.isVisible());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(controller.window()->windowOptions().size, (Size{420, 380}));
}

}  // namespace
}  // namespace quendix::test
