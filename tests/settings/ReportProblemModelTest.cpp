#include <gtest/gtest.h>

#include <atomic>

#include "foundation/Error.h"
#include "foundation/MainLoop.h"
#include "logging/problem_report/ProblemReportReference.h"
#include "settings/ReportProblemModel.h"
#include "support/LogCapture.h"

namespace quendix::settings {
namespace {

using State = ReportProblemModel::State;

TEST(ReportProblemModelTest, SendRuleAndCaptions) {
  struct Case {
    bool signedIn, online, sending;
    std::string text;
    bool enabled;
    std::optional<std::string> caption;
  };
  const std::string offline = "You\u2019re offline.";
  const std::string signIn = "Sign in to send a report.";
  const Case cases[] = {
      {true, true, false, "It froze", true, std::nullopt},
      {true, true, false, "  It froze \n", true, std::nullopt},
      {true, true, false, " \n\t \n", false, std::nullopt},
      {true, true, false, "", false, std::nullopt},
      {true, true, true, "It froze", false, std::nullopt},
      {true, false, false, "It froze", false, offline},
      {false, true, false, "It froze", false, signIn},
      {false, false, false, "It froze", false, signIn},  // sign-in wins
  };
  for (const auto& c : cases) {
    State s;
    s.isSignedIn = c.signedIn;
    s.isOnline = c.online;
    s.isSending = c.sending;
    s.text = c.text;
    const auto p = ReportProblemModel::present(s);
    EXPECT_EQ(p.sendEnabled, c.enabled) << c.text << c.signedIn << c.online << c.sending;
    EXPECT_EQ(p.footerCaption, c.caption) << c.text << c.signedIn << c.online;
    EXPECT_EQ(p.showsSpinner, c.sending);
  }
  State s;
  s.includeLogs = false;
  EXPECT_EQ(ReportProblemModel::present(s).includedText,
            "Your description, your Quendix and Linux versions, and your computer model.");
  s.includeLogs = true;
  EXPECT_NE(ReportProblemModel::present(s).includedText.find("with passwords and sign-in tokens "
                                                             "removed"),
            std::string::npos);
}

class ReportProblemSendTest : public ::testing::Test {
 protected:
  ReportProblemModel::Services services() {
    ReportProblemModel::Services s;
    s.currentTeamId = [this] {
      if (teamFails) throw Error("Not signed in");
      return std::string("team-7");
    };
    s.sendProblemReport = [this](const std::string& team, const std::string& description,
                                 bool logs) {
      sentTeam = team;
      sentDescription = description;
      sentLogs = logs;
      ++sends;
      if (sendFails) throw Error("HTTP 500");
      // The service gave log id 1 and no reference.
      return formatReportReference("1");
    };
    s.showToast = [this](design::ToastKind kind, const std::string& title) {
      toasts.emplace_back(kind, title);
    };
    s.copyToPasteboard = [this](const std::string& text) { pasteboard = text; };
    return s;
  }
  bool settled() const { return !form->state.value().isSending; }

  MainLoop loop;
  std::atomic<bool> teamFails{false};
  std::atomic<bool> sendFails{false};
  std::atomic<int> sends{0};
  std::string sentTeam, sentDescription;
  bool sentLogs = true;
  std::vector<std::pair<design::ToastKind, std::string>> toasts;
  std::string pasteboard;
  std::unique_ptr<ReportProblemModel> form =
      std::make_unique<ReportProblemModel>(services(), true, true);
};

TEST_F(ReportProblemSendTest, SuccessEmptiesTheFieldShowsTheBannerAndCopiesTheBareReference) {
  form->setText("  It froze  ");
  form->setIncludeLogs(false);
  form->send();
  EXPECT_TRUE(form->state.value().isSending);
  EXPECT_FALSE(ReportProblemModel::present(form->state.value()).sendEnabled);
  form->send();  // disabled while sending
  ASSERT_TRUE(loop.runUntil([&] { return settled(); }));
  EXPECT_EQ(sends, 1);
  EXPECT_EQ(sentTeam, "team-7");
  EXPECT_EQ(sentDescription, "  It froze  ");  // untrimmed
  EXPECT_FALSE(sentLogs);

  const State s = form->state.value();
  EXPECT_EQ(s.text, "");
  EXPECT_EQ(s.reference, "QDX-0001");
  const auto p = ReportProblemModel::present(s);
  EXPECT_EQ(p.bannerTitle, "Sent. Your reference is QDX-0001.");
  EXPECT_FALSE(p.sendEnabled);  // the field is empty again
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], std::make_pair(design::ToastKind::success, std::string("Report sent")));

  form->copyReference(*s.reference);
  EXPECT_EQ(pasteboard, "QDX-0001");
  EXPECT_EQ(toasts.back(),
            std::make_pair(design::ToastKind::neutral, std::string("Reference copied")));

  // The next send takes the banner away at once.
  form->setText("Again");
  form->send();
  EXPECT_EQ(form->state.value().reference, std::nullopt);
  ASSERT_TRUE(loop.runUntil([&] { return settled(); }));
}

TEST_F(ReportProblemSendTest, EitherFailureKeepsTheTextAndShowsOneErrorAndLogLine) {
  test::LogCapture log;
  for (int which = 0; which < 2; ++which) {
    teamFails = which == 0;
    sendFails = which == 1;
    form->setText("It froze");
    form->send();
    ASSERT_TRUE(loop.runUntil([&] { return settled(); }));
    const State s = form->state.value();
    EXPECT_EQ(s.text, "It froze");
    EXPECT_EQ(s.error,
              "We couldn\u2019t send your report. Check your connection and try again.");
    EXPECT_EQ(ReportProblemModel::present(s).errorCaption, s.error);
    form->setText("It froze, edited");  // editing keeps the error
    EXPECT_TRUE(form->state.value().error.has_value());
  }
  EXPECT_EQ(sends, 1);
  log.logger().flush();
  EXPECT_EQ(log.count({"\u274C ERROR", "[ReportProblemSection:send()]",
                       "Report a problem failed: Not signed in"}),
            1u)
      << log.text();
  EXPECT_EQ(log.count("Report a problem failed: HTTP 500"), 1u);
  EXPECT_TRUE(toasts.empty());
}

TEST_F(ReportProblemSendTest, ASendEndingAfterTheFormIsGoneDoesNothing) {
  std::atomic<bool> release{false};
  auto s = services();
  s.sendProblemReport = [&](const std::string&, const std::string&, bool) {
    while (!release) std::this_thread::yield();
    return std::string("QDX-0002");
  };
  form = std::make_unique<ReportProblemModel>(s, true, true);
  form->setText("It froze");
  form->send();
  form.reset();
  release = true;
  loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace quendix::settings
