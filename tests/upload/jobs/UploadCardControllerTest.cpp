#include <gtest/gtest.h>

#include "upload/jobs/JobsFixture.h"

namespace quendix::test {
namespace {

std::vector<std::string> ids(const std::vector<std::shared_ptr<UploadJob>>& jobs) {
  std::vector<std::string> out;
  for (const auto& job : jobs) out.push_back(job->id());
  return out;
}

PendingUploadEntry awaiting(const std::string& id, const std::string& reason) {
  auto entry = storedEntry(id);
  entry.manifest.awaitingDecisionReason = reason;
  return entry;
}

PendingUploadEntry recoveredEntry(const std::string& id) {
  auto entry = storedEntry(id);
  entry.manifest.recoveredAfterCrash = true;
  return entry;
}

TEST_F(JobsTest, StoredUploadsResumeOnceAndOnlyForTheirAccount) {
  world->entries = {storedEntry("mine-1"), storedEntry("theirs", "user-2"),
                    storedEntry("nobody", std::nullopt), awaiting("asked", "The screen locked."),
                    recoveredEntry("rescued"), storedEntry("mine-2")};
  script(gated());
  controller->resumeStoredUploads();
  controller->resumeStoredUploads();

  EXPECT_EQ(ids(controller->jobs()),
            (std::vector<std::string>{"mine-1", "nobody", "asked", "rescued", "mine-2"}));
  EXPECT_TRUE(controller->job("mine-1")->isRunning());
  // A copy that names no account waits for the signed-in user to take it.
  EXPECT_EQ(kindOf(controller->job("nobody")), PhaseKind::recovered);
  EXPECT_EQ(controller->job("asked")->card().phase.value(),
            Phase::stoppedEarly("The screen locked."));
  EXPECT_EQ(kindOf(controller->job("rescued")), PhaseKind::recovered);
  EXPECT_EQ(kindOf(controller->job("mine-2")), PhaseKind::waiting);

  release(0);
  settle(controller->job("mine-1"));
  settle(controller->job("mine-2"));
  EXPECT_EQ(world->read(&World::completed), (std::vector<std::string>{"mine-1", "mine-2"}));
  EXPECT_EQ(kindOf(controller->job("nobody")), PhaseKind::recovered);

  // Taking it is the user's choice; then it goes to the signed-in account.
  controller->job("nobody")->card().onPrimary();
  settle(controller->job("nobody"));
  EXPECT_EQ(kindOf(controller->job("nobody")), PhaseKind::done);
}

TEST_F(JobsTest, NothingResumesWhileSignedOut) {
  world->signedIn = false;
  world->entries = {storedEntry("mine-1"), storedEntry("nobody", std::nullopt)};
  controller->resumeStoredUploads();
  EXPECT_TRUE(controller->jobs().empty());
}

TEST_F(JobsTest, AJobOfAnotherAccountNeverUploadsIntoThisOne) {
  controller->upload(sessionContext("rec-1", "user-2"), "/tmp/rec-1.mp4", std::nullopt,
                     std::nullopt);
  auto job = controller->job("rec-1");
  EXPECT_EQ(kindOf(job), PhaseKind::signedOut);
  EXPECT_TRUE(controller->hidden().contains("rec-1"));
  EXPECT_FALSE(job->isRunning());

  // The same user signs in again: the job restarts; another user's sign-in
  // leaves it alone.
  controller->authStateChanged();
  EXPECT_EQ(kindOf(job), PhaseKind::signedOut);
  world->userId = "user-2";
  controller->authStateChanged();
  settle(job);
  EXPECT_EQ(kindOf(job), PhaseKind::done);
  EXPECT_EQ(world->read(&World::completed), std::vector<std::string>{"rec-1"});
}

TEST_F(JobsTest, AnAccountSwitchDuringTheAttemptStopsItBeforeAnythingIsSent) {
  auto env = fakeEnvironment(world);
  const auto makeContext = env->makeContext;
  env->makeContext = [this, makeContext](const auto& entry, const auto& extra, auto session) {
    auto context = makeContext(entry, extra, session);
    std::lock_guard lock(world->mutex);
    world->userId = "user-2";  // someone else signs in meanwhile
    return context;
  };
  auto other = UploadCardController::make(env);
  world->entries = {storedEntry("rec-1")};
  other->resumeStoredUploads();
  auto job = other->job("rec-1");
  settle(job);
  EXPECT_EQ(kindOf(job), PhaseKind::signedOut);
  EXPECT_TRUE(world->read(&World::completed).empty());
  EXPECT_EQ(world->read(&World::activity), 0);
}

TEST_F(JobsTest, TheNextWaitingJobSkipsOtherAccounts) {
  world->entries = {storedEntry("a"), storedEntry("b")};
  script(gated());
  controller->resumeStoredUploads();
  controller->upload(sessionContext("theirs", "user-2"), "/t.mp4", std::nullopt, std::nullopt);
  // Put the foreign job into the queue as if it had waited all along.
  controller->job("theirs")->card().phase.set(Phase::waiting());
  release(0);
  settle(controller->job("a"));
  settle(controller->job("b"));
  EXPECT_EQ(world->read(&World::completed), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(kindOf(controller->job("theirs")), PhaseKind::waiting);
}

TEST_F(JobsTest, SessionRefusalsRestartWhenTheUserSignsIn) {
  script(fails(APIError::authenticationError("expired")));
  auto job = upload("rec-1");
  settle(job);
  ASSERT_TRUE(job->failedSignedIn());
  auto observer = controller->observeSignIn(world->notifications);
  world->notifications.post("com.quendix.authStateChanged");
  loop.runPending();
  settle(job);
  EXPECT_EQ(kindOf(job), PhaseKind::done);
}

TEST_F(JobsTest, AtMostThreeCardsShowAndNoneDuringARecording) {
  std::vector<std::string> shown;
  controller->onLayout = [&](const auto& visible) { shown = ids(visible); };
  world->online = false;
  for (int i = 0; i < 4; ++i) script(fails(APIError::timeout()));
  for (const char* id : {"a", "b", "c", "d"}) settle(upload(id));
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(controller->job("a")->card().isCompact.value());
  EXPECT_TRUE(controller->job("b")->card().isCompact.value());

  controller->hide(*controller->job("b"));
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "c", "d"}));
  controller->setRecordingLive(true);
  EXPECT_TRUE(shown.empty());
  controller->setRecordingLive(false);
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "c", "d"}));
  controller->remove(*controller->job("a"));
  EXPECT_EQ(shown, (std::vector<std::string>{"c", "d"}));
  EXPECT_FALSE(controller->job("c")->card().isCompact.value());
}

TEST_F(JobsTest, StopFlagsNoteOneCardEachAndTheDiskNoteWins) {
  // Another controller's stop stays with it.
  auto other = UploadCardController::make(fakeEnvironment(world));
  other->setStoppedAtTimeLimit();
  other->setStoppedForLowDisk();
  controller->setStoppedAtTimeLimit();
  settle(upload("a"));
  EXPECT_EQ(controller->job("a")->card().note.value(),
            std::optional<std::string>(UploadCardController::kTimeLimitNote));
  settle(upload("b"));
  EXPECT_EQ(controller->job("b")->card().note.value(), std::nullopt);
  controller->setStoppedAtTimeLimit();
  controller->setStoppedForLowDisk();
  settle(upload("c"));
  EXPECT_EQ(controller->job("c")->card().note.value(),
            std::optional<std::string>(UploadCardController::kLowDiskNote));
  // A disk stop whose recording never reached the cards is withdrawn.
  controller->setStoppedForLowDisk();
  controller->clearStoppedForLowDisk();
  settle(upload("d"));
  EXPECT_EQ(controller->job("d")->card().note.value(), std::nullopt);
}

TEST_F(JobsTest, AnEarlyStopAsksAndTheCardAnswers) {
  std::optional<bool> first;
  controller->askToUpload(sessionContext("a"), "/a.mp4", "The display went away.",
                          [&](bool answer) { first = answer; });
  auto a = controller->job("a");
  EXPECT_EQ(a->card().phase.value(), Phase::stoppedEarly("The display went away."));
  EXPECT_TRUE(controller->updateState(*a).isAsking);
  a->card().onPrimary();
  EXPECT_EQ(first, true);
  EXPECT_EQ(kindOf(a), PhaseKind::saving);
  EXPECT_FALSE(a->isRunning());

  std::optional<bool> second;
  controller->askToUpload(sessionContext("b"), "/b.mp4", "Stopped.",
                          [&](bool answer) { second = answer; });
  controller->job("b")->card().onDelete();
  EXPECT_EQ(second, false);
  EXPECT_FALSE(controller->job("b"));
  EXPECT_TRUE(world->read(&World::removedCopies).empty());
}

TEST(UploadCardControllerRules, UpdateAndQuitQuestions) {
  using U = UploadCardController::UpdateState;
  using Q = UploadCardController::QuitState;
  using C = UploadCardController::QuitConcern;
  const U done{.isDone = true};
  const U noCopy{};
  const U asking{.hasLocalCopy = true, .isAsking = true, .isOnScreen = true};
  const U kept{.hasLocalCopy = true};
  EXPECT_FALSE(UploadCardController::uploadsBlockUpdate({}, false));
  EXPECT_FALSE(UploadCardController::uploadsBlockUpdate({done, kept}, false));
  EXPECT_TRUE(UploadCardController::uploadsBlockUpdate({done, noCopy}, false));
  EXPECT_TRUE(UploadCardController::uploadsBlockUpdate({U{.isRunning = true, .hasLocalCopy = true}}, true));
  EXPECT_TRUE(UploadCardController::uploadsBlockUpdate({asking}, false));
  EXPECT_FALSE(UploadCardController::uploadsBlockUpdate({asking}, true));

  struct Case {
    std::vector<Q> states;
    C concern;
  };
  const Case cases[] = {
      {{Q{.isDone = true}}, C{}},
      {{Q{.uploads = true, .hasLocalCopy = true}}, C{C::Kind::uploading, true}},
      {{Q{.uploads = true}, Q{.hasLocalCopy = true}}, C{C::Kind::uploading, false}},
      {{Q{}}, C{C::Kind::unfinishedWithoutLocalCopy, false}},
      {{Q{.hasLocalCopy = true}}, C{}},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadCardController::quitConcern(c.states), c.concern);
}

}  // namespace
}  // namespace quendix::test

namespace quendix::test {
namespace {

TEST_F(JobsTest, CardsStayAwayWhileTheSessionIsLive) {
  std::vector<std::string> shown;
  controller->onLayout = [&](const auto& visible) { shown = ids(visible); };
  Published<RecordingSessionCenter::Snapshot> live;
  auto observer = controller->observeRecording(live);
  settle(upload("a"));
  ASSERT_EQ(shown, std::vector<std::string>{"a"});
  auto at = [](RecordingSession::Phase phase) {
    RecordingSessionCenter::Snapshot snapshot;
    snapshot.phase = phase;
    return snapshot;
  };
  for (auto phase : {RecordingSession::Phase::countdown, RecordingSession::Phase::finishing}) {
    live.set(at(phase));
    loop.runPending();
    EXPECT_TRUE(shown.empty());
  }
  live.set(at(RecordingSession::Phase::uploading));
  loop.runPending();
  EXPECT_EQ(shown, std::vector<std::string>{"a"});
}

TEST_F(JobsTest, TheRecordingManagersQuestionWaitsForTheCard) {
  auto asked = Task<bool>::detached([this](std::stop_token) {
    return controller->askToUploadAndWait(sessionContext("a"), "/a.mp4", "The display went away.");
  });
  ASSERT_TRUE(loop.runUntil([&] { return controller->job("a") && controller->job("a")->hasDecision(); }));
  EXPECT_FALSE(asked.isFinished());
  controller->job("a")->card().onPrimary();
  ASSERT_TRUE(loop.runUntil([&] { return asked.isFinished(); }));
  EXPECT_TRUE(asked.value());

  // The upload that follows reuses the card, now with its audio tracks.
  controller->upload(sessionContext("a"), "/a.mp4", "/a-spoken.m4a", std::nullopt);
  ASSERT_TRUE(loop.runUntil([&] { return controller->job("a")->isRunning(); }));
  settle(controller->job("a"));
  EXPECT_EQ(controller->jobs().size(), 1u);
  EXPECT_EQ(std::get<UploadJob::Session>(controller->job("a")->source()).spokenAudioUrl,
            std::optional<std::filesystem::path>("/a-spoken.m4a"));
}

}  // namespace
}  // namespace quendix::test

namespace quendix::test {
namespace {

TEST(UploadCardControllerRules, DestinationNamesTheWorkspaceAndItsProject) {
  using Target = WorkspaceTargetStore::Target;
  auto target = [](std::optional<std::string> team, std::optional<std::string> project) {
    Target t;
    t.teamId = "t";
    t.teamName = std::move(team);
    t.projectName = std::move(project);
    return std::optional(t);
  };
  struct Case {
    std::optional<Target> target;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {target(std::nullopt, "P"), std::nullopt},
      {target("Design", std::nullopt), "Design"},
      {target("Design", "Launch"), "Design \u203A Launch"},
      {target("", ""), " \u203A "},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadCardController::destinationText(c.target), c.text);
}

}  // namespace
}  // namespace quendix::test

namespace quendix::test {
namespace {

TEST_F(JobsTest, ANewRecordingClearsFinishedCardsAndSignOutHidesTheRest) {
  world->online = false;
  script(fails(APIError::timeout()));
  settle(upload("paused"));
  world->online = true;
  settle(upload("done-1"));
  settle(upload("done-2"));
  controller->dismissFinishedCards();
  EXPECT_EQ(ids(controller->jobs()), std::vector<std::string>{"paused"});

  controller->hideAllCards();
  EXPECT_TRUE(controller->hidden().contains("paused"));
  // Hiding a done card removes it; hiding any other keeps its job.
  settle(upload("done-3"));
  controller->hide(*controller->job("done-3"));
  EXPECT_FALSE(controller->job("done-3"));
  EXPECT_TRUE(controller->job("paused"));
}

}  // namespace
}  // namespace quendix::test
