#include <gtest/gtest.h>

#include "upload/jobs/JobsFixture.h"

namespace quendix::test {
namespace {

struct TrustCase {
  std::optional<std::string> text;
  bool trusted;
};

TEST(TrustedEditorURL, OnlyHttpsOnTheWebHostWithoutCredentials) {
  const std::string web = "https://app.quendix.test";
  const TrustCase cases[] = {
      {"https://app.quendix.test/team/t/recordings?watch=r", true},
      {"HTTPS://APP.Quendix.TEST/edit", true},
      {"http://app.quendix.test/edit", false},
      {"https://evil.test/edit", false},
      {"https://app.quendix.test.evil.test/edit", false},
      {"https://user@app.quendix.test/edit", false},
      {"https://user:pw@app.quendix.test/edit", false},
      {"javascript:alert(1)", false},
      {"https://app.quendix.test/a b", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    EXPECT_EQ(trustedEditorURL(c.text, web).has_value(), c.trusted);
  }
  EXPECT_FALSE(trustedEditorURL("https://app.quendix.test/edit", "not a url"));
}

TEST_F(JobsTest, CopyLinkAndOpenChooseTheirLinksInOppositeOrders) {
  auto job = upload("rec-1");
  settle(job);
  job->card().onCopyLink();
  job->card().onOpen();
  EXPECT_EQ(world->read(&World::copied).back(),
            "https://app.quendix.test/team/team-1/recordings?watch=rec-1");
  EXPECT_EQ(world->read(&World::opened).back(), world->editorAnswer);
}

TEST_F(JobsTest, AnEditorLinkOffTheWebHostNeverLeavesTheProgram) {
  world->editorAnswer = "https://phish.test/edit";
  world->webBase = "http://app.quendix.test";  // a misconfigured plain web base
  auto job = upload("rec-1");
  settle(job);
  EXPECT_EQ(job->editURL(), std::nullopt);
  job->card().onCopyLink();
  job->card().onOpen();
  EXPECT_TRUE(world->read(&World::copied).empty());
  EXPECT_TRUE(world->read(&World::opened).empty());
  EXPECT_FALSE(job->card().linkCopied.value());
}

TEST_F(JobsTest, TheCopiedMarkLastsTwoAndAHalfSecondsFromTheLastCopy) {
  auto job = upload("rec-1");
  settle(job);
  job->card().onCopyLink();
  advance(2s);
  job->card().onCopyLink();
  advance(2s);
  EXPECT_TRUE(job->card().linkCopied.value());
  advance(500ms);
  EXPECT_FALSE(job->card().linkCopied.value());
}

TEST_F(JobsTest, DetailsNameTheRecordingBuildWorkspaceAndError) {
  world->online = false;
  script(fails(APIError::timeout()));
  auto job = upload("rec-1");
  settle(job);
  job->card().onCopyDetails();
  const auto text = world->read(&World::copied).back();
  EXPECT_TRUE(text.starts_with("Recording: rec-1\nQuendix 2.4.0 (311)\nWorkspace: team-1\nError: "))
      << text;
  EXPECT_FALSE(text.ends_with("\n"));

  auto stored = storedEntry("kept", std::nullopt);
  stored.manifest.teamId = "";
  stored.manifest.lastError = "The network connection was lost.";
  world->entries = {stored};
  auto bare = UploadJob::make("kept", UploadJob::Stored{stored}, fakeEnvironment(world));
  bare->copyDetails();
  EXPECT_EQ(world->read(&World::copied).back(),
            "Recording: kept\nQuendix 2.4.0 (311)\nWorkspace: \nLast error: The network connection "
            "was lost.");
}

TEST_F(JobsTest, DeletingAbortsUploadsOrCancelsTheRecording) {
  world->online = false;
  script(fails(APIError::timeout()));
  auto ran = upload("ran");
  settle(ran);
  ran->card().onDelete();
  // A stored job that never ran since launch has no context.
  world->entries = {storedEntry("idle")};
  auto idle = UploadJob::make("idle", UploadJob::Stored{world->entries[0]}, fakeEnvironment(world));
  idle->setController(controller);
  idle->deleteRecording();
  ASSERT_TRUE(loop.runUntil([&] {
    return world->read(&World::aborted).size() == 1 && world->read(&World::cancelled).size() == 1;
  }));
  EXPECT_EQ(world->read(&World::aborted), std::vector<std::string>{"ran"});
  EXPECT_EQ(world->read(&World::cancelled), std::vector<std::string>{"team-1/idle"});
  EXPECT_EQ(world->read(&World::removedCopies), (std::vector<std::string>{"ran", "idle"}));
  EXPECT_FALSE(controller->job("ran"));
  EXPECT_FALSE(ran->hasScheduledRetry());
  EXPECT_TRUE(log.find("User deleted recording ran from its upload card"));
}

TEST_F(JobsTest, DeletingWhileRunningOnlyClosesTheConfirmation) {
  script(gated());
  auto job = upload("rec-1");
  job->card().isConfirmingDelete.set(true);
  job->card().onDelete();
  EXPECT_FALSE(job->card().isConfirmingDelete.value());
  EXPECT_TRUE(controller->job("rec-1"));
  release(0);
  settle(job);
}

TEST_F(JobsTest, TheTitleCarriesTheLengthOnlyWhenItCanBeRead) {
  struct Case {
    double seconds;
    std::string title;
    std::optional<int> duration;
  };
  const Case cases[] = {
      {754.4, "Recording from 16 Dec, 10:07 \u00B7 12:34", 754},
      {3723.5, "Recording from 16 Dec, 10:07 \u00B7 1:02:04", 3724},
      {0, "Recording from 16 Dec, 10:07", std::nullopt},
      {INFINITY, "Recording from 16 Dec, 10:07", std::nullopt},
      {NAN, "Recording from 16 Dec, 10:07", std::nullopt},
  };
  for (const auto& c : cases) {
    {
      // The previous case's job may still be reading its length.
      std::lock_guard lock(world->mutex);
      world->videoSeconds = c.seconds;
    }
    auto job = UploadJob::make("rec", UploadJob::Session{sessionContext("rec"), "/v.mp4", {}, {}},
                               fakeEnvironment(world));
    loop.runUntil([&] { return job->card().title.value() == c.title && job->durationSeconds() == c.duration; },
                  std::chrono::milliseconds(500));
    EXPECT_EQ(job->card().title.value(), c.title);
    EXPECT_EQ(job->durationSeconds(), c.duration);
    EXPECT_EQ(job->baseTitle(), "Recording from 16 Dec, 10:07");
  }
}

}  // namespace
}  // namespace quendix::test

namespace quendix::test {
namespace {

TEST_F(JobsTest, ASignedOutCardsPrimaryFrontsSetupOrOpensSignIn) {
  for (bool setupVisible : {true, false}) {
    SCOPED_TRACE(setupVisible);
    auto env = fakeEnvironment(world);
    std::string shown;
    env->isSetupWindowVisible = [setupVisible] { return setupVisible; };
    env->showSetupWindow = [&] { shown = "setup"; };
    env->showSignInWindow = [&] { shown = "sign-in"; };
    auto job = UploadJob::make("rec-1", UploadJob::Session{sessionContext("rec-1"), "/v.mp4", {}, {}},
                               env);
    job->card().phase.set(Phase::signedOut());
    job->card().onPrimary();
    EXPECT_EQ(shown, setupVisible ? "setup" : "sign-in");
    EXPECT_FALSE(job->isRunning());
  }
}

TEST_F(JobsTest, AJobWithoutItsControllerWaits) {
  auto job = UploadJob::make("rec-1", UploadJob::Session{sessionContext("rec-1"), "/v.mp4", {}, {}},
                             fakeEnvironment(world));
  job->start();
  EXPECT_EQ(kindOf(job), PhaseKind::waiting);
  EXPECT_FALSE(job->isRunning());
  EXPECT_TRUE(world->read(&World::completed).empty());
}

TEST_F(JobsTest, ShowInFolderShowsTheKeptCopyBeforeTheSessionsVideo) {
  auto job = upload("rec-1");
  settle(job);
  job->card().onShowFiles();
  world->entries.push_back(storedEntry("rec-1"));
  job->card().onShowFiles();
  EXPECT_EQ(world->read(&World::shownFiles),
            (std::vector<std::filesystem::path>{"/tmp/rec-1.mp4", "/kept/rec-1/video.mp4"}));
}

TEST_F(JobsTest, DeviceRecordingsAreNamedForTheirDevice) {
  using DeviceKind = UploadJobEnvironment::DeviceKind;
  const std::pair<DeviceKind, const char*> cases[] = {
      {DeviceKind::iPhone, "iPhone recording from 16 Dec, 10:07"},
      {DeviceKind::iPad, "iPad recording from 16 Dec, 10:07"},
      {DeviceKind::unknown, "iPhone or iPad recording from 16 Dec, 10:07"},
  };
  for (const auto& [kind, title] : cases) {
    auto env = fakeEnvironment(world);
    env->deviceKind = [kind = kind](const std::string&) { return std::optional(kind); };
    auto job = UploadJob::make("rec", UploadJob::Stored{storedEntry("rec")}, env);
    EXPECT_EQ(job->baseTitle(), title);
    EXPECT_EQ(job->shortName(), "16 Dec, 10:07");
  }
}

}  // namespace
}  // namespace quendix::test
