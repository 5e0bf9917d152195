#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "shell/AppShell.h"
#include "shell/QuitDecision.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Lifecycle = RecordingState::LifecycleState;
using CardKind = UploadCardModel::Phase::Kind;
using Phase = RecordingSession::Phase;
using Job = QuitDecision::Job;

struct Question {
  std::string title;
  std::string message;
  std::string safe;
  std::string action;
  std::function<void()> run;
};

class QuitDecisionTest : public ::testing::Test {
 protected:
  QuitDecision::Ports ports() {
    QuitDecision::Ports p;
    p.lifecycle = [this] { return lifecycle; };
    p.jobs = [this] { return jobs; };
    p.pendingRoot = [this] { return root; };
    p.ask = [this](const std::string& title, const std::string& message, const std::string& safe,
                   const std::string& action, std::function<void()> run) {
      questions.push_back({title, message, safe, action, std::move(run)});
    };
    p.liveSession = [this] { return session; };
    p.completeRecording = [this](std::function<void()> done) {
      ++completions;
      pendingCompletion = std::move(done);
    };
    p.exit = [this] { ++exits; };
    p.forceDisableProtections = [this] { ++protectionsReleased; };
    p.removeStatusItem = [this] { ++statusItemsRemoved; };
    p.startRelaunch = [this](const std::string& program) {
      relaunched.push_back(program);
      return true;
    };
    return p;
  }
  void keepManifest(const std::string& folder) {
    std::filesystem::create_directories(scratch / folder);
    std::ofstream(scratch / folder / "manifest.json") << "{}";
  }
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  // Moves the live session as the recording manager would.
  void moveTo(Phase phase) { session->transition(std::nullopt, phase); }
  void startRecordingSession() {
    session = std::make_shared<RecordingSession>(RecordingSession::Source::screen);
    moveTo(Phase::recording);
  }

  // Captured before the clock is installed and released after it goes, so no
  // log line is stamped from a clock that is gone.
  test::LogCapture logs;
  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  test::ScratchFolder scratch;
  std::optional<std::filesystem::path> root = scratch.path();
  Lifecycle lifecycle = Lifecycle::idle;
  std::vector<Job> jobs;
  std::shared_ptr<RecordingSession> session;
  std::vector<Question> questions;
  int completions = 0;
  std::function<void()> pendingCompletion;
  int exits = 0;
  int protectionsReleased = 0;
  int statusItemsRemoved = 0;
  std::vector<std::string> relaunched;
  QuitDecision quit{ports()};
};

TEST_F(QuitDecisionTest, DecisionOverLifecycleAndUploads) {
  keepManifest("kept");
  keepManifest("a_b");
  keepManifest("x_");
  struct Case {
    const char* name;
    Lifecycle lifecycle;
    std::vector<Job> jobs;
    bool quitsNow;
    std::string title;
    std::string message;
    std::string safe;
  };
  const std::string keeps = "It finishes the next time you open Quendix.";
  const std::string loses =
      "Quendix couldn’t keep a copy of this recording, so quitting now loses it.";
  const std::vector<Case> cases = {
      {"idle, nothing", Lifecycle::idle, {}, true, "", "", ""},
      {"countdown does not hold", Lifecycle::countdown, {}, true, "", "", ""},
      {"preparing", Lifecycle::preparing, {}, true, "", "", ""},
      {"recording", Lifecycle::recording, {}, false, "You’re still recording.",
       "Stop and upload what you’ve recorded, or keep recording.", "Keep recording"},
      {"completing waits without a question", Lifecycle::completing, {}, false, "", "", ""},
      {"paused retry with its manifest", Lifecycle::idle, {{"kept", false, CardKind::paused}},
       false, "Your recording is still uploading.", keeps, "Keep uploading"},
      {"running without a manifest", Lifecycle::countdown, {{"gone", true, CardKind::uploading}},
       false, "Your recording is still uploading.", loses, "Keep uploading"},
      {"failed with its manifest", Lifecycle::idle, {{"kept", false, CardKind::failed}}, true, "",
       "", ""},
      {"failed without a manifest", Lifecycle::idle, {{"gone", false, CardKind::failed}}, false,
       "Your recording hasn’t uploaded.", loses, "Don’t quit"},
      {"done is ignored without a manifest", Lifecycle::idle, {{"gone", false, CardKind::done}},
       true, "", "", ""},
      {"a stale uploading card does not count", Lifecycle::idle,
       {{"kept", false, CardKind::uploading}}, true, "", "", ""},
      {"id with a slash", Lifecycle::idle, {{"a/b", false, CardKind::waiting}}, false,
       "Your recording is still uploading.", keeps, "Keep uploading"},
      {"id with dots", Lifecycle::idle, {{"x..", false, CardKind::saving}}, false,
       "Your recording is still uploading.", keeps, "Keep uploading"},
      {"dots never climb out", Lifecycle::idle, {{"../kept", false, CardKind::failed}}, false,
       "Your recording hasn’t uploaded.", loses, "Don’t quit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuitDecision decision(ports());
    lifecycle = c.lifecycle;
    jobs = c.jobs;
    questions.clear();
    const auto reply = decision.terminateReply();
    EXPECT_EQ(reply == QuitDecision::Reply::terminateNow, c.quitsNow);
    if (c.title.empty()) {
      EXPECT_TRUE(questions.empty());
      continue;
    }
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, c.title);
    EXPECT_EQ(questions[0].message, c.message);
    EXPECT_EQ(questions[0].safe, c.safe);
    EXPECT_EQ(questions[0].action, c.lifecycle == Lifecycle::recording ? "Stop and quit" : "Quit");
  }
}

TEST_F(QuitDecisionTest, WithoutThePendingRootEveryJobCountsAsUnkept) {
  keepManifest("kept");
  root.reset();
  const auto states = QuitDecision::quitStates({{"kept", false, CardKind::failed}}, root);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_FALSE(states[0].hasLocalCopy);
}

TEST_F(QuitDecisionTest, AnsweredUploadQuestionQuitsAndRunsTheLastSteps) {
  jobs = {{"gone", true, CardKind::uploading}};
  quit.requestQuit();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(exits, 0);
  questions[0].run();
  EXPECT_TRUE(quit.quitConfirmed());
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(protectionsReleased, 1);
  EXPECT_EQ(statusItemsRemoved, 1);
}

TEST_F(QuitDecisionTest, CompletingWaitsThenQuits) {
  startRecordingSession();
  moveTo(Phase::finishing);
  lifecycle = Lifecycle::completing;
  quit.requestQuit();
  EXPECT_TRUE(questions.empty());
  advance(1s);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(completions, 0);  // already finishing: nothing more to start
  moveTo(Phase::uploading);
  advance(200ms);
  EXPECT_EQ(exits, 1);
}

TEST_F(QuitDecisionTest, StopAndQuitCompletesOnceThenQuitsWhenTheUploadBegins) {
  startRecordingSession();
  lifecycle = Lifecycle::recording;
  quit.requestQuit();
  ASSERT_EQ(questions.size(), 1u);
  questions[0].run();
  EXPECT_EQ(completions, 1);
  advance(1s);
  EXPECT_EQ(completions, 1);  // one completion per session, not one per pass
  moveTo(Phase::finishing);
  advance(400ms);
  EXPECT_EQ(exits, 0);
  moveTo(Phase::uploading);
  pendingCompletion();
  advance(200ms);
  EXPECT_EQ(exits, 1);
}

TEST_F(QuitDecisionTest, KeepRecordingChangesNothing) {
  startRecordingSession();
  lifecycle = Lifecycle::recording;
  quit.requestQuit();
  advance(1s);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(exits, 0);
  EXPECT_FALSE(quit.quitConfirmed());
}

TEST_F(QuitDecisionTest, FailedCompletionEndsTheWaitAndKeepsRunning) {
  test::LogCapture log;
  startRecordingSession();
  lifecycle = Lifecycle::recording;
  quit.requestQuit();
  questions[0].run();
  ASSERT_TRUE(pendingCompletion);
  pendingCompletion();  // the session is still recording
  EXPECT_FALSE(quit.isWaiting());
  advance(2s);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(log.contains("could not be stopped"));
}

TEST_F(QuitDecisionTest, RelaunchStartsAtTerminationAndARefusedQuitDropsIt) {
  auto defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  AppStateModel model(AppStateModel::Services{}, announcer);
  AppShell::Surfaces surfaces;
  surfaces.programPath = [] { return std::string("/opt/my \"app\"; rm -rf ~/quendix-recorder"); };
  AppShell shell(model, *defaults, quit, surfaces);

  // Refused: the safe answer leaves nothing behind, a later quit does not
  // relaunch.
  jobs = {{"gone", true, CardKind::uploading}};
  shell.relaunch();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_FALSE(quit.hasPendingRelaunch());
  jobs.clear();
  quit.requestQuit();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(relaunched.empty());

  // Granted through the question's action: the path goes to the helper
  // untouched.
  QuitDecision second(ports());
  AppShell again(model, *defaults, second, surfaces);
  questions.clear();
  jobs = {{"gone", true, CardKind::uploading}};
  again.relaunch();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(relaunched.empty());
  questions[0].run();
  EXPECT_EQ(relaunched, (std::vector<std::string>{"/opt/my \"app\"; rm -rf ~/quendix-recorder"}));
}

}  // namespace
}  // namespace quendix
