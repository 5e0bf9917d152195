#include <gtest/gtest.h>

#include "setup/SetupPage.h"

namespace quendix::setup {
namespace {

using Form = SetupAccountSection::Form;
using Notice = SignInFlow::Notice;
using Default = SetupPagePresentation::DefaultButton;
using S = SetupPermissionStatus;
using P = SetupPermission;

const std::string kWeb = "https://app.quendix.test";

TEST(SetupAccountSection, FormAndBannerTable) {
  struct Case {
    const char* name;
    bool loading, signedIn, waiting, online;
    std::optional<Notice> notice;
    Form form;
    std::optional<design::BannerKind> banner;
  };
  const Case cases[] = {
      {"loading beats everything", true, true, true, true, {}, Form::skeleton, {}},
      {"offline while loading: no banner yet", true, false, false, false, {}, Form::skeleton, {}},
      {"a notice shows while loading", true, false, false, true, Notice::expired, Form::skeleton,
       design::BannerKind::warning},
      {"signed in beats a notice", false, true, false, true, Notice::rejected, Form::signedIn, {}},
      {"signed in and offline", false, true, false, false, {}, Form::signedIn, {}},
      {"waiting and offline", false, false, true, false, {}, Form::waiting,
       design::BannerKind::warning},
      {"the notice beats offline", false, false, false, false, Notice::couldNotSave, Form::signIn,
       design::BannerKind::error},
      {"rejected", false, false, false, true, Notice::rejected, Form::signIn,
       design::BannerKind::error},
      {"plain sign-in", false, false, false, true, {}, Form::signIn, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState state;
    state.isLoading = c.loading;
    state.isSignedIn = c.signedIn;
    state.signInPhase = c.waiting ? SignInFlow::Phase::waiting : SignInFlow::Phase::idle;
    state.isOnline = c.online;
    state.signInNotice = c.notice;
    const auto section = presentAccountSection(state, kWeb);
    EXPECT_EQ(section.form, c.form);
    ASSERT_EQ(section.banner.has_value(), c.banner.has_value());
    if (!c.banner) continue;
    EXPECT_EQ(section.banner->kind, *c.banner);
    if (c.notice) {
      EXPECT_EQ(section.banner->title, SignInFlow::message(*c.notice));
      EXPECT_TRUE(section.banner->dismissible);
    } else {
      EXPECT_EQ(section.banner->title, "You seem to be offline. Connect to sign in.");
      EXPECT_FALSE(section.banner->dismissible);
    }
  }
}

TEST(SetupAccountSection, RowTexts) {
  SetupState state;
  state.isSignedIn = true;
  auto signedIn = presentAccountSection(state, kWeb);
  EXPECT_EQ(signedIn.content.subtitle, "Your Quendix account");
  EXPECT_EQ(signedIn.content.spokenLabel, "Sign in, done.");
  EXPECT_FALSE(signedIn.workspaceName);
  state.email = "ada@example.com";
  state.workspaceName = "Research";
  signedIn = presentAccountSection(state, kWeb);
  EXPECT_EQ(signedIn.content.subtitle, "ada@example.com");
  EXPECT_EQ(signedIn.content.spokenLabel, "Sign in, done. Signed in as ada@example.com.");
  EXPECT_EQ(signedIn.workspaceName, "Research");

  state = {};
  state.signInPhase = SignInFlow::Phase::waiting;
  auto waiting = presentAccountSection(state, kWeb);
  EXPECT_EQ(waiting.content.subtitle,
            "We opened app.quendix.test. If your browser asks to open Quendix, choose Open.");
  EXPECT_FALSE(waiting.content.spokenLabel);
  EXPECT_FALSE(waiting.signInButton);
  state.signInTakingLong = true;
  waiting = presentAccountSection(state, kWeb);
  EXPECT_EQ(waiting.content.subtitle,
            "Still waiting. If you’ve signed in, check the browser tab for an Open Quendix button.");
  EXPECT_FALSE(waiting.offersCopyFirst);
  // Before the desktop answered nothing is said to be open; when no browser
  // took the page, the row says so and offers the link first, still waiting.
  state.signInHandOff = SignInFlow::HandOff::opening;
  EXPECT_EQ(presentAccountSection(state, kWeb).content.subtitle, SignInFlow::kOpeningBrowserText);
  state.signInHandOff = SignInFlow::HandOff::failed;
  waiting = presentAccountSection(state, kWeb);
  EXPECT_EQ(waiting.form, Form::waiting);
  EXPECT_EQ(waiting.content.subtitle, SignInFlow::kNoBrowserText);
  EXPECT_TRUE(waiting.offersCopyFirst);
  state.signInHandOff = SignInFlow::HandOff::opened;
  EXPECT_EQ(signInWaitingHint("not an address"),
            "We opened Quendix. If your browser asks to open Quendix, choose Open.");

  // Taking long while idle changes nothing.
  state.signInPhase = SignInFlow::Phase::idle;
  const auto idle = presentAccountSection(state, kWeb);
  EXPECT_EQ(idle.form, Form::signIn);
  EXPECT_EQ(idle.content.subtitle, "Your recordings upload to your Quendix workspace.");
  EXPECT_EQ(idle.content.badge, "Required");
  EXPECT_FALSE(idle.content.badgeOutlined);
  ASSERT_TRUE(idle.signInButton);
  EXPECT_EQ(idle.signInButton->kind, design::HUDButtonStyle::Kind::primary);
  EXPECT_TRUE(idle.signInIsDefault);
}

TEST(SetupPage, ProgressFooterAndTheOneDefaultButton) {
  struct Case {
    const char* name;
    SetupState state;
    std::string progress;
    std::optional<std::string> link;
    Default defaultButton;
  };
  auto make = [](bool signedIn, SetupState::Permissions perms, bool agreed) {
    SetupState s;
    s.isSignedIn = signedIn;
    s.permissions = std::move(perms);
    s.hasAgreed = agreed;
    return s;
  };
  const SetupState::Permissions allowed{
      {P::screenRecording, S::allowed}, {P::accessibility, S::allowed},
      {P::inputMonitoring, S::allowed}};
  auto waiting = make(false, {}, false);
  waiting.signInPhase = SignInFlow::Phase::waiting;
  auto loading = make(true, {}, false);
  loading.isLoading = true;
  const Case cases[] = {
      {"nothing done", make(false, {}, false), "0 of 5 required steps done", "Next: sign in",
       Default::signIn},
      {"waiting for the browser", waiting, "0 of 5 required steps done", "Next: sign in",
       Default::none},
      {"loading", loading, "1 of 5 required steps done", "Next: allow Screen Recording",
       Default::none},
      {"screen recording still checking", make(true, {}, false), "1 of 5 required steps done",
       "Next: allow Screen Recording", Default::none},
      {"accessibility next",
       make(true, {{P::screenRecording, S::allowed}, {P::accessibility, S::turnedOff}}, false),
       "2 of 5 required steps done", "Next: allow Accessibility", Default::permission},
      {"agreement next", make(true, allowed, false), "4 of 5 required steps done",
       "Next: agree to what Quendix records", Default::none},
      {"all done", make(true, allowed, true), "5 of 5 required steps done", std::nullopt,
       Default::openRecorder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = presentSetupPage(c.state);
    EXPECT_EQ(page.progressText, c.progress);
    EXPECT_EQ(page.nextStepLink, c.link);
    EXPECT_EQ(page.defaultButton, c.defaultButton);
    EXPECT_EQ(page.openRecorderEnabled, !c.link.has_value());
  }
}

TEST(SetupPage, TopDividerShowsPastHalfAPoint) {
  EXPECT_FALSE(isScrolled(0));
  EXPECT_FALSE(isScrolled(-0.5));
  EXPECT_TRUE(isScrolled(-0.6));
  EXPECT_FALSE(isScrolled(12));
}

}  // namespace
}  // namespace quendix::setup
