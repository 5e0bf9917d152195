#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MainLoop.h"
#include "platform/system_info/fake/RecordingUrlOpener.h"
#include "shell/Alert.h"
#include "shell/ShellConfirm.h"
#include "shell/fake/RecordingAlertPresenter.h"

namespace quendix {
namespace {

using Kind = RecordingAlertPresenter::Kind;

class ShellConfirmTest : public ::testing::Test {
 protected:
  MainLoop loop;
  RecordingAlertPresenter presenter;
  design::RecordingAnnouncer announcer;
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  int switched = 0;
  int signedOut = 0;
  ShellConfirm confirm{
      presenter, announcer, opener, {[this] { ++switched; }, [this] { ++signedOut; }}};
};

TEST_F(ShellConfirmTest, ASecondQuestionIsDroppedAndTheFirstComesToTheFront) {
  std::vector<std::string> ran;
  confirm.ask("Quit Quendix?", "An upload is running.", "Keep Open", "Quit",
              [&] { ran.push_back("first"); });
  confirm.ask("Another?", "…", "No", "Yes", [&] { ran.push_back("second"); });

  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].kind, Kind::question);
  EXPECT_EQ(presenter.shown[0].request.buttons, (std::vector<std::string>{"Keep Open", "Quit"}));
  EXPECT_EQ(presenter.shown[0].request.defaultButton, 0);  // Return = the safe button
  EXPECT_EQ(presenter.questionRaises, 1);

  presenter.answerQuestion(1001);
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  EXPECT_FALSE(confirm.isAsking());

  // The slot is free again: the next question is shown.
  confirm.ask("Again?", "…", "No", "Yes", [&] { ran.push_back("third"); });
  EXPECT_EQ(presenter.shown.size(), 2u);
}

TEST_F(ShellConfirmTest, OnlyTheActionButtonRunsTheActionAndOnlyTheFirstAnswerCounts) {
  struct Case {
    const char* name;
    std::vector<int> responses;  // as the window reports them, in order
    int runs;
  };
  const Case cases[] = {
      {"safe button", {1000}, 0},
      {"window closed", {kAlertStoppedResponse}, 0},
      {"action button", {1001}, 1},
      {"action, then the close that follows", {1001, kAlertStoppedResponse}, 1},
      {"closed, then a late click", {kAlertStoppedResponse, 1001}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    confirm.ask("Title", "Message", "Safe", "Act", [&] { ++runs; });
    for (int r : c.responses) presenter.answerQuestion(r);
    EXPECT_EQ(runs, c.runs);
    EXPECT_FALSE(confirm.isAsking());
  }
}

TEST_F(ShellConfirmTest, ConfirmationsUseASheetOnAVisibleWindowElseAModalAlert) {
  int settingsWindow = 0;
  const AlertWindow window = &settingsWindow;

  // Window closed: application-modal, Cancel first with Return, action second.
  presenter.modalAnswers = {1001};
  confirm.confirmSignOut("Sign out?", "2 recordings haven’t uploaded yet.", "Cancel", "Sign out",
                         false, window);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].kind, Kind::modal);
  EXPECT_EQ(presenter.shown[0].request.buttons, (std::vector<std::string>{"Cancel", "Sign out"}));
  EXPECT_EQ(presenter.shown[0].request.defaultButton, 0);
  EXPECT_EQ(presenter.shown[0].request.cancelButton, 0);
  EXPECT_FALSE(presenter.shown[0].request.destructiveButton);
  EXPECT_EQ(signedOut, 1);

  // Window visible: a sheet on it; nothing happens until it is answered.
  presenter.visibleWindow = window;
  confirm.confirmSwitchAccount("Switch account?", "…", "Cancel", "Switch account", true, window);
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[1].kind, Kind::sheet);
  EXPECT_EQ(presenter.shown[1].window, window);
  EXPECT_EQ(presenter.shown[1].request.destructiveButton, 1);
  EXPECT_EQ(switched, 0);
  presenter.answerSheet(1000);
  EXPECT_EQ(switched, 0);

  confirm.confirmSwitchAccount("Switch account?", "…", "Cancel", "Switch account", false, window);
  presenter.answerSheet(1001);
  EXPECT_EQ(switched, 1);
  EXPECT_EQ(signedOut, 1);
}

TEST_F(ShellConfirmTest, DeletingAKeptRecordingNeedsTheDestructiveButton) {
  // Return (the first button), Escape and the destructive button.
  presenter.modalAnswers = {1000, kAlertStoppedResponse, 1001};
  EXPECT_FALSE(confirm.confirmDeletePending());
  EXPECT_FALSE(confirm.confirmDeletePending());
  EXPECT_TRUE(confirm.confirmDeletePending());
  ASSERT_EQ(presenter.shown.size(), 3u);
  const AlertRequest& request = presenter.shown[0].request;
  EXPECT_EQ(presenter.shown[0].kind, Kind::modal);
  EXPECT_EQ(request.title, "Delete this recording?");
  EXPECT_EQ(request.buttons, (std::vector<std::string>{"Cancel", "Delete"}));
  EXPECT_EQ(request.defaultButton, 0);
  EXPECT_EQ(request.destructiveButton, 1);
}

TEST_F(ShellConfirmTest, AlertRunsTheChosenButtonsActionAndNothingOutsideTheList) {
  Alert alert(presenter);
  std::vector<int> ran;
  auto buttons = [&] {
    return std::vector<Alert::AlertButton>{
        {"A", [&] { ran.push_back(0); }}, {"B", nullptr}, {"C", [&] { ran.push_back(2); }}};
  };
  presenter.modalAnswers = {1002, 1001, kAlertStoppedResponse, 1003};
  EXPECT_EQ(alert.show("T", "M", AlertStyle::warning, buttons()), 1002);
  EXPECT_EQ(alert.show("T", "M", AlertStyle::warning, buttons()), 1001);
  EXPECT_EQ(alert.show("T", "M", AlertStyle::warning, buttons()), kAlertStoppedResponse);
  EXPECT_EQ(alert.show("T", "M", AlertStyle::warning, buttons()), 1003);
  EXPECT_EQ(ran, std::vector<int>{2});

  // No buttons: a single "OK".
  presenter.modalAnswers = {1000};
  EXPECT_EQ(alert.show("Done", "", AlertStyle::informational, {}), 1000);
  EXPECT_EQ(presenter.shown.back().request.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(presenter.shown.back().request.style, AlertStyle::informational);
}

TEST_F(ShellConfirmTest, AlertFromAnotherThreadWaitsForTheMainQueue) {
  Alert alert(presenter);
  presenter.modalAnswers = {1000};
  int response = 0;
  bool done = false;
  std::thread worker([&] {
    response = alert.show("T", "M", AlertStyle::warning, {{"OK", nullptr}});
    done = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return presenter.shown.size() == 1; }));
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(response, 1000);
}

TEST_F(ShellConfirmTest, AddressesOpenOnlyThroughTheOpenersRule) {
  std::vector<bool> answers;
  const auto answer = [&](bool opened) { answers.push_back(opened); };
  EXPECT_TRUE(confirm.openURL("https://app.quendix.com/r/abc", answer));
  EXPECT_FALSE(confirm.openURL("quendix://new-recording", answer));
  EXPECT_FALSE(confirm.openURL("file:///etc/passwd", answer));
  EXPECT_FALSE(confirm.openURL("not a url", answer));
  EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://app.quendix.com/r/abc"});
  // Each refusal is answered, so its caller can say what did not open.
  ASSERT_TRUE(loop.runUntil([&] { return answers.size() == 4; }));
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false}));
}

TEST(ShellConfirmTextTest, ClockTexts) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0:00"},       {59, "0:59"},      {65, "1:05"}, {3599, "59:59"},
      {3600, "1:00:00"}, {3725, "1:02:05"}, {-5, "0:00"}, {36000, "10:00:00"},
  };
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(ShellConfirm::formatDuration(seconds), text) << seconds;
}

TEST(ShellConfirmTextTest, AppLocaleKeepsTheUsersFormatsOnlyInTheProgramsLanguage) {
  struct Case {
    std::vector<std::string> localizations;
    const char* current;
    const char* expected;
  };
  const Case cases[] = {
      {{"en"}, "en_GB", "en_GB"}, {{"en"}, "en_GB.UTF-8", "en_GB.UTF-8"}, {{"en"}, "fr_FR", "en"},
      {{}, "de_DE", "en"},        {{"pt-BR"}, "pt_PT", "pt_PT"},          {{"en"}, "", "en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShellConfirm::appLocale(c.localizations, c.current), c.expected) << c.current;
}

}  // namespace
}  // namespace quendix
