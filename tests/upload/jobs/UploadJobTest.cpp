#include <gtest/gtest.h>

#include "api/HttpClientFailure.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/jobs/JobsFixture.h"
#include "upload/jobs/UploadFailure.h"

namespace quendix::test {
namespace {

APIError passing() { return APIError::serverError("Storage is busy"); }

TEST_F(JobsTest, EachAttemptChoosesItsRoute) {
  script(fails(passing()));
  script(fails(passing()));
  auto job = upload("rec-1");
  settle(job);
  EXPECT_EQ(job->lastRoute(), UploadJob::Route::sessionFiles);
  EXPECT_TRUE(world->read(&World::refreshed).empty());

  // No kept copy: the second attempt renews the upload targets and drops
  // the live sessions, whose addresses belong to the old targets.
  const auto context = std::get<UploadJob::Session>(job->source()).context;
  job->retryNow();
  settle(job);
  EXPECT_EQ(job->lastRoute(), UploadJob::Route::renewedTargets);
  EXPECT_EQ(world->read(&World::refreshed), std::vector<std::string>{"rec-1"});
  EXPECT_EQ(context->targets().mainVideo->upload_id, "fresh-upload");

  // A kept copy: the third attempt takes it, and the job becomes stored.
  world->entries.push_back(storedEntry("rec-1"));
  job->retryNow();
  settle(job);
  EXPECT_EQ(job->lastRoute(), UploadJob::Route::storedCopy);
  EXPECT_EQ(world->read(&World::contextsMade), std::vector<std::string>{"rec-1"});
  EXPECT_TRUE(std::holds_alternative<UploadJob::Stored>(job->source()));
  EXPECT_EQ(kindOf(job), PhaseKind::done);
  EXPECT_EQ(job->attempts(), 3);
  EXPECT_EQ(world->read(&World::activity), 0);
}

TEST_F(JobsTest, PausesRetryOnTheScheduleUntilASuccessResetsIt) {
  for (int i = 0; i < 6; ++i) script(fails(passing()));
  script([](RecordingUploadContext&) { return std::string(); });
  script(fails(passing()));
  auto job = upload("rec-1");
  settle(job);

  const int expected[] = {30, 60, 120, 300, 600, 600};
  for (int delay : expected) {
    SCOPED_TRACE(delay);
    ASSERT_EQ(kindOf(job), PhaseKind::paused);
    const auto before = world->read(&World::completed).size();
    advance(std::chrono::seconds(delay) - 1ms);
    EXPECT_EQ(world->read(&World::completed).size(), before);
    advance(1ms);
    settle(job);
    EXPECT_EQ(world->read(&World::completed).size(), before + 1);
  }
  EXPECT_EQ(kindOf(job), PhaseKind::done);
  EXPECT_EQ(job->retryCount(), 0);

  // A new pause after the success waits 30 s again.
  job->retryNow();
  settle(job);
  ASSERT_EQ(kindOf(job), PhaseKind::paused);
  advance(30s);
  settle(job);
  EXPECT_EQ(world->read(&World::completed).size(), 9u);
}

TEST_F(JobsTest, ARetryByHandKeepsTheBackOffCount) {
  script(fails(passing()));
  script(fails(passing()));
  auto job = upload("rec-1");
  settle(job);
  job->retryNow();
  settle(job);
  EXPECT_EQ(job->retryCount(), 2);
  // The first timer was called off: only the second, at 60 s, fires.
  advance(59s);
  EXPECT_EQ(world->read(&World::completed).size(), 2u);
  advance(1s);
  settle(job);
  EXPECT_EQ(world->read(&World::completed).size(), 3u);
}

TEST_F(JobsTest, NetworkBackRestartsPausedJobsInOrderOneAtATime) {
  world->online = false;
  script(fails(passing()));
  script(fails(passing()));
  auto first = upload("rec-1");
  settle(first);
  auto second = upload("rec-2");
  settle(second);
  ASSERT_EQ(first->card().phase.value(), Phase::paused(UploadJob::kOfflineText));
  ASSERT_EQ(kindOf(second), PhaseKind::paused);

  world->online = true;
  script(gated());
  controller->connectivityRestored();
  EXPECT_TRUE(first->isRunning());
  EXPECT_EQ(kindOf(second), PhaseKind::waiting);
  EXPECT_EQ(second->card().primaryDisabledReason.value(),
            std::optional<std::string>(UploadJob::kWaitingCaption));
  EXPECT_FALSE(second->hasScheduledRetry());

  release(0);
  settle(first);
  EXPECT_EQ(kindOf(first), PhaseKind::done);
  settle(second);
  EXPECT_EQ(kindOf(second), PhaseKind::done);
  EXPECT_EQ(world->read(&World::completed),
            (std::vector<std::string>{"rec-1", "rec-2", "rec-1", "rec-2"}));
}

TEST_F(JobsTest, NetworkObserverReactsToAReturnOnly) {
  Published<bool> online(false);
  auto observer = controller->observeNetwork(online);
  script(fails(passing()));
  auto job = upload("rec-1");
  settle(job);
  online.set(false);
  loop.runPending();
  EXPECT_EQ(kindOf(job), PhaseKind::paused);
  online.set(true);
  loop.runPending();
  settle(job);
  EXPECT_EQ(kindOf(job), PhaseKind::done);
}

struct FailureCase {
  const char* name;
  bool signedIn;
  bool online;
  std::exception_ptr error;
  Phase phase;
  std::string announcement;
};

TEST_F(JobsTest, AFailedAttemptEndsInThePhaseItsErrorCallsFor) {
  const auto wrapped = [](APIError e) {
    return std::make_exception_ptr(RecordingManagerError::apiError(std::make_exception_ptr(e)));
  };
  const FailureCase cases[] = {
      {"signed out", false, true, std::make_exception_ptr(passing()), Phase::signedOut(),
       "Sign in to upload"},
      {"session refused", true, true,
       std::make_exception_ptr(APIError::authenticationError("expired")),
       Phase::failed(UploadJob::kSignInRefusedText), "Couldn\u2019t upload this recording"},
      {"refused", true, true,
       std::make_exception_ptr(APIError::forbidden("HTTP 403: You left this workspace", "x")),
       Phase::rejected("You left this workspace."), "Couldn\u2019t upload this recording"},
      {"lasting", true, true, wrapped(APIError::serverError("")),
       Phase::failed(std::string(kUploadFinishFailedText)), "Couldn\u2019t upload this recording"},
      {"passing", true, true, std::make_exception_ptr(passing()),
       Phase::paused(UploadJob::kUnreachableText), "Upload paused"},
      {"unknown to the service", true, true,
       std::make_exception_ptr(APIError::serverError("Recording not found.").answeredWith(404)),
       Phase::rejected("Recording not found."), "Couldn’t upload this recording"},
      {"lasting while offline", true, false,
       std::make_exception_ptr(APIError::forbidden("", std::nullopt)),
       Phase::paused(UploadJob::kOfflineText), "Upload paused"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world->signedIn = c.signedIn;
    world->online = c.online;
    script([error = c.error](RecordingUploadContext&) -> std::string {
      std::rethrow_exception(error);
    });
    auto job = upload("rec-" + std::to_string(++n));
    settle(job);
    EXPECT_EQ(job->card().phase.value(), c.phase);
    EXPECT_EQ(world->read(&World::announcements).back(), c.announcement);
    EXPECT_EQ(job->hasScheduledRetry(), c.phase.kind() == PhaseKind::paused);
    EXPECT_EQ(job->failedSignedIn(), std::string(c.name) == "session refused");
    EXPECT_FALSE(controller->hidden().contains(job->id()));
    EXPECT_EQ(world->read(&World::activity), 0);
    EXPECT_EQ(world->read(&World::activeState), PendingUploadStore::ActiveUploadState::failed);
  }
  EXPECT_EQ(world->read(&World::reports).size(), std::size(cases));
  EXPECT_TRUE(log.find("Upload failed for rec-1: "));
}

TEST_F(JobsTest, AFinishedUploadJoinsTheRecentListAndTheAppProgressFollowsTheRunningOne) {
  world->videoSeconds = 64.6;
  script(fails(passing()));
  auto job = upload("rec-1");
  settle(job);
  // A failed attempt reports its progress, then clears it, and lists nothing.
  EXPECT_EQ(world->read(&World::appProgress),
            (std::vector<std::optional<double>>{0.5, std::nullopt}));
  EXPECT_TRUE(world->read(&World::recents).empty());

  // The length is read on a thread of its own; the entry carries it once read.
  ASSERT_TRUE(loop.runUntil([&] { return job->durationSeconds().has_value(); }));
  job->retryNow();
  settle(job);
  EXPECT_EQ(world->read(&World::appProgress),
            (std::vector<std::optional<double>>{0.5, std::nullopt, 0.5, std::nullopt}));
  // The recent list takes the team's watch link before the editor's answer.
  const World::Recent finished{"rec-1", "Recording from 16 Dec, 10:07", 65,
                               "https://app.quendix.test/team/team-1/recordings?watch=rec-1"};
  EXPECT_EQ(world->read(&World::recents), std::vector<World::Recent>{finished});
}

// The service answers a kept upload of a recording it does not know with a
// final 404: the card says so at once, nothing retries it, and the
// recording queued behind it goes ahead.
TEST_F(JobsTest, AKeptUploadTheServiceDoesNotKnowIsRefusedAndHoldsNothing) {
  world->entries.push_back(storedEntry("rec-1"));
  world->keptTargetsError = APIError::serverError("Recording not found.").answeredWith(404);
  controller->resumeStoredUploads();
  auto kept = controller->job("rec-1");
  auto later = upload("rec-2");
  EXPECT_EQ(kindOf(later), PhaseKind::waiting);
  settle(kept);
  EXPECT_EQ(kept->card().phase.value(), Phase::rejected("Recording not found."));
  EXPECT_FALSE(kept->hasScheduledRetry());
  settle(later);
  EXPECT_EQ(kindOf(later), PhaseKind::done);

  advance(10min);
  EXPECT_EQ(world->read(&World::contextsMade), std::vector<std::string>{"rec-1"});
  EXPECT_EQ(kindOf(kept), PhaseKind::rejected);
}

TEST_F(JobsTest, AStoredJobWithoutItsFilesFailsBeforeUploadingUnlessOffline) {
  world->entries.push_back(storedEntry("rec-1"));
  controller->resumeStoredUploads();
  auto job = controller->job("rec-1");
  settle(job);
  ASSERT_EQ(kindOf(job), PhaseKind::done);

  world->entries.clear();
  job->retryNow();
  settle(job);
  EXPECT_EQ(job->card().phase.value(), Phase::failed(UploadJob::kNoFilesText));
  EXPECT_TRUE(world->read(&World::reports).empty());
  EXPECT_EQ(job->attempts(), 1);

  world->online = false;
  job->retryNow();
  settle(job);
  EXPECT_EQ(job->card().phase.value(), Phase::paused(UploadJob::kOfflineText));
}

struct TimeLeftCase {
  std::chrono::milliseconds elapsed;
  double progress;
  std::optional<std::string> text;
};

TEST_F(JobsTest, TimeLeftAppearsOnceTheEstimateMeansSomething) {
  const TimeLeftCase cases[] = {
      {100s, 0.08, std::nullopt},
      {5s, 0.5, std::nullopt},
      {100s, 0.5, "about 2 min left"},
      {59s, 0.5, "less than a minute left"},
      {90s, 0.5, "about 2 min left"},    // 90 s left rounds up
      {89s, 0.5, "about 1 min left"},
      {60s, 0.5, "about 1 min left"},
      {5001ms, 0.9, "less than a minute left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed.count());
    script(gated());
    auto job = upload("rec-" + std::to_string(c.elapsed.count()));
    advance(c.elapsed);
    job->updateProgress(c.progress);
    EXPECT_EQ(job->timeLeftText(), c.text);
    EXPECT_EQ(job->card().phase.value(), Phase::uploading(c.progress, c.text));
    release(0);
    settle(job);
  }
}

TEST_F(JobsTest, QuartersAreAnnouncedOncePerAttempt) {
  script(gated());
  auto job = upload("rec-1");
  for (double p : {0.24, 0.25, 0.5, 0.99, 1.0}) job->updateProgress(p);
  const auto said = world->read(&World::announcements);
  EXPECT_EQ(std::count(said.begin(), said.end(), "Uploaded 25 percent"), 1);
  EXPECT_EQ(std::count(said.begin(), said.end(), "Uploaded 50 percent"), 1);
  EXPECT_EQ(std::count(said.begin(), said.end(), "Uploaded 75 percent"), 1);
  EXPECT_EQ(std::count(said.begin(), said.end(), "Uploaded 100 percent"), 0);
  release(0);
  settle(job);
}

struct SpeedCase {
  const char* text;
  bool slow;
};

TEST_F(JobsTest, TheCardTurnsSlowAfterThirtySecondsOfSlowReports) {
  const SpeedCase cases[] = {
      {"150 KB/s", true}, {"0.1 MB/s", true},   {"150 kb/s", true},
      {"200 KB/s", false}, {"0 KB/s", false},   {"slow", false},
      {"fast KB/s", false}, {"100000 B/s", true},
      // Only a decimal first word counts.
      {"0x20000 B/s", false}, {"1e2 KB/s", false}, {"+150 KB/s", false},
      {"1.5.0 KB/s", false}, {"99. KB/s", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto job = UploadJob::make("rec-" + std::to_string(++n),
                               UploadJob::Session{sessionContext("x"), "/tmp/x.mp4", {}, {}},
                               fakeEnvironment(world));
    job->updateSpeed(c.text);
    advance(30s);
    job->updateSpeed(c.text);
    EXPECT_FALSE(job->card().isSlow.value());
    advance(1ms);
    job->updateSpeed(c.text);
    EXPECT_EQ(job->card().isSlow.value(), c.slow);
  }
}

TEST_F(JobsTest, AReportWhoseNumberIsNotDecimalLeavesASlowStretchAlone) {
  auto job = UploadJob::make("rec-1", UploadJob::Session{sessionContext("rec-1"), "/v.mp4", {}, {}},
                             fakeEnvironment(world));
  job->updateSpeed("100 KB/s");
  advance(31s);
  job->updateSpeed("100 KB/s");
  ASSERT_TRUE(job->card().isSlow.value());
  for (const char* text : {"nan KB/s", "inf MB/s", "-inf KB/s", "0x0 KB/s", "-0 KB/s", ". KB/s"}) {
    job->updateSpeed(text);
    EXPECT_TRUE(job->card().isSlow.value()) << text;
  }
}

TEST_F(JobsTest, AFastOrStoppedReportEndsASlowStretch) {
  auto job = UploadJob::make("rec-1", UploadJob::Session{sessionContext("rec-1"), "/v.mp4", {}, {}},
                             fakeEnvironment(world));
  job->updateSpeed("100 KB/s");
  advance(31s);
  job->updateSpeed("100 KB/s");
  ASSERT_TRUE(job->card().isSlow.value());
  job->updateSpeed("0 KB/s");
  EXPECT_FALSE(job->card().isSlow.value());
  // The stretch starts again from the next slow report.
  job->updateSpeed("100 KB/s");
  advance(20s);
  job->updateSpeed("100 KB/s");
  EXPECT_FALSE(job->card().isSlow.value());
}

TEST_F(JobsTest, ACardThatIsDoneGoesAfterFourSecondsOrTwoWhenTheEditorOpened) {
  auto quiet = upload("rec-1");
  settle(quiet);
  advance(3999ms);
  EXPECT_TRUE(controller->job("rec-1"));
  advance(1ms);
  EXPECT_FALSE(controller->job("rec-1"));

  world->openWhenUploaded = true;
  auto opened = upload("rec-2");
  settle(opened);
  EXPECT_TRUE(opened->card().openedInBrowser.value());
  EXPECT_EQ(world->read(&World::opened).back(), world->editorAnswer);
  advance(2s);
  EXPECT_FALSE(controller->job("rec-2"));
}

TEST_F(JobsTest, WhatTheDesktopDoesNotOpenStaysOnTheCardWithTheWayOn) {
  using NotOpened = UploadCardModel::NotOpened;
  world->openWhenUploaded = true;
  world->desktopOpens = false;
  auto job = upload("rec-1");
  settle(job);
  EXPECT_FALSE(job->card().openedInBrowser.value()) << "no browser took the editor";
  EXPECT_EQ(job->card().notOpened.value(), (NotOpened{NotOpened::Kind::editor, {}}));
  advance(30s);
  ASSERT_TRUE(controller->job("rec-1")) << "the card stays until it is closed";
  job->card().onCopyLink();
  EXPECT_TRUE(job->card().linkCopied.value());
  EXPECT_EQ(world->read(&World::copied).size(), 1u);

  // The folder the desktop did not show is named; a later open that works
  // takes back what was said of it.
  job->card().onShowFiles();
  settle(job);
  EXPECT_EQ(job->card().notOpened.value(), (NotOpened{NotOpened::Kind::folder, "/tmp"}));
  world->desktopOpens = true;
  job->card().onShowFiles();
  settle(job);
  EXPECT_EQ(job->card().notOpened.value(), std::nullopt);
}

}  // namespace
}  // namespace quendix::test
