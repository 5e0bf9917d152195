#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "events/EventJson.h"
#include "support/FilePermissionsBind.h"
#include "upload/pending/PendingStoreFixture.h"
#include "upload/pending/PendingUploadStore.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix {
namespace {

using test::PendingStoreTest;

TEST_F(PendingStoreTest, KeepsEveryFileUnderItsNameAndWritesTheManifestLast) {
  auto c = content();
  c.userId = "user-3";
  c.spokenAudioUrl = media("spoken.m4a", "spoken");
  c.microphoneAudioUrl = media("microphone.m4a", "microphone");
  c.systemAudioUrl = media("system-audio.m4a", "system");
  c.aiInferenceVideoUrl = media("ai-inference-video.mp4", "ai");
  c.cameraVideoUrl = media("camera-video.mp4", "camera");
  c.rawEvents = {test::event(1, 2, 30, "left_click")};
  c.viewport = ViewportDimensions{1440, 900, 2};
  c.microphoneWasEnabled = true;
  c.microphoneOffsetSeconds = 0.25;
  c.extraCompleteParameters = json::Json::object_t{{"a", 1}};

  ASSERT_TRUE(write(c));

  const std::pair<const char*, const char*> kept[] = {{"video.mp4", "main-video"},
                                                      {"spoken-audio.m4a", "spoken"},
                                                      {"microphone-audio.m4a", "microphone"},
                                                      {"system-audio.m4a", "system"},
                                                      {"ai-inference.mp4", "ai"},
                                                      {"camera.mp4", "camera"}};
  for (const auto& [name, bytes] : kept) {
    EXPECT_EQ(files::readFile(folder() / name), bytes) << name;
  }
  EXPECT_EQ(files->copies().size(), 6u) << "every medium went through the clone";
  EXPECT_EQ(test::modeOf(folder()), 0700u);
  EXPECT_EQ(test::modeOf(root), 0700u);
  EXPECT_EQ(events::decodeEvents(files::readFile(folder() / "raw-events.json")), c.rawEvents);
  // The sources stay where they were.
  EXPECT_TRUE(std::filesystem::exists(c.videoUrl));

  const auto m = PendingUploadManifest::decode(files::readFile(folder() / "manifest.json"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->recordingId, "rec-1");
  EXPECT_EQ(m->teamId, "team-9");
  EXPECT_EQ(m->userId, "user-3");
  EXPECT_EQ(m->createdAt, c.createdAt);
  EXPECT_EQ(m->videoFile, "video.mp4");
  EXPECT_EQ(m->spokenAudioFile, "spoken-audio.m4a");
  EXPECT_EQ(m->cameraVideoFile, "camera.mp4");
  EXPECT_EQ(m->rawEventsFile, "raw-events.json");
  EXPECT_EQ(m->viewport, c.viewport);
  EXPECT_TRUE(m->microphoneWasEnabled);
  EXPECT_EQ(m->microphoneOffsetSeconds, 0.25);
  EXPECT_FALSE(m->lastError);
  EXPECT_FALSE(m->recoveredAfterCrash);
  EXPECT_EQ(manifestJson()["extraCompleteParametersJSON"], "eyJhIjoxfQ==");

  const auto line = log.find("PendingUploadStore: kept a local copy of rec-1 in ");
  ASSERT_TRUE(line);
  EXPECT_TRUE(std::regex_search(*line, std::regex(R"(kept a local copy of rec-1 in \d+ ms$)")))
      << *line;
}

TEST_F(PendingStoreTest, MissingOptionalFilesAndEmptyParametersLeaveTheirKeysOut) {
  auto c = content();
  c.spokenAudioUrl = recording / "no-such-spoken.m4a";
  c.extraCompleteParameters = json::Json::object_t{};
  ASSERT_TRUE(write(c));
  const json::Json m = manifestJson();
  for (const char* key :
       {"spokenAudioFile", "microphoneAudioFile", "systemAudioFile", "aiInferenceVideoFile",
        "cameraVideoFile", "userId", "viewport", "microphoneOffsetSeconds", "lastError",
        "recoveredAfterCrash", "awaitingDecisionReason", "extraCompleteParametersJSON"}) {
    EXPECT_FALSE(m.contains(key)) << key;
  }
  EXPECT_EQ(files::readFile(folder() / "raw-events.json"), "[]");
}

TEST_F(PendingStoreTest, ParametersWithoutAJsonFormAreLeftOutWithoutFailing) {
  auto c = content();
  c.extraCompleteParameters =
      json::Json::object_t{{"ratio", std::numeric_limits<double>::quiet_NaN()}};
  ASSERT_TRUE(write(c));
  EXPECT_FALSE(manifestJson().contains("extraCompleteParametersJSON"));
}

TEST_F(PendingStoreTest, AVideoWithoutExtensionIsKeptAsBareVideo) {
  auto c = content();
  c.videoUrl = media("capture", "raw-video");
  ASSERT_TRUE(write(c));
  EXPECT_EQ(manifestJson()["videoFile"], "video");
  EXPECT_EQ(files::readFile(folder() / "video"), "raw-video");
}

TEST_F(PendingStoreTest, AMissingMainVideoFailsAndLeavesNoFolder) {
  auto c = content();
  c.videoUrl = recording / "gone.mp4";
  EXPECT_FALSE(write(c));
  EXPECT_FALSE(std::filesystem::exists(folder()));
  EXPECT_EQ(log.count("❌ ERROR"), 1u);
  EXPECT_TRUE(log.find(
      "PendingUploadStore: could not keep a local copy of rec-1: Main video file is missing"));
}

TEST_F(PendingStoreTest, AFailedCopyRemovesTheHalfMadeFolder) {
  auto c = content();
  c.cameraVideoUrl = media("camera-video.mp4");
  files->failCopiesNamed("camera.mp4");
  EXPECT_FALSE(write(c));
  EXPECT_FALSE(std::filesystem::exists(folder()));
  EXPECT_TRUE(log.find("PendingUploadStore: could not keep a local copy of rec-1: Could not copy"));
}

TEST_F(PendingStoreTest, IdsThatMayNotNameAFolderAreRefusedEverywhere) {
  std::filesystem::create_directories(root);
  std::ofstream(root / "manifest.json") << "{}";  // what a write onto the root would clobber
  for (const std::string id : {"", ".", "..", "../outside", "a/b", ".hidden"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(write(content(id)));
    EXPECT_FALSE(store->hasLocalCopy(id));
    store->setLastError("boom", id);
    store->remove(id);
    store->waitForPendingWork();
  }
  EXPECT_TRUE(std::filesystem::exists(root));
  EXPECT_EQ(files::readFile(root / "manifest.json"), "{}");
  EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "outside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
  EXPECT_EQ(log.count("could not keep a local copy: The recording id"), 6u);
}

TEST_F(PendingStoreTest, WritingAgainReplacesTheWholeFolder) {
  auto c = content();
  c.cameraVideoUrl = media("camera-video.mp4");
  ASSERT_TRUE(write(c));
  c.cameraVideoUrl.reset();
  c.videoUrl = media("video-2.mp4", "newer");
  ASSERT_TRUE(write(c));
  EXPECT_FALSE(std::filesystem::exists(folder() / "camera.mp4"));
  EXPECT_EQ(files::readFile(folder() / "video.mp4"), "newer");
}

TEST_F(PendingStoreTest, AnUnreadableManifestIsNeverWrittenOver) {
  plantManifest("rec-1", R"({"version":1,"recordingId":"rec-1"})");
  std::ofstream(folder() / "video.mp4") << "only copy";
  EXPECT_FALSE(write(content()));
  EXPECT_EQ(files::readFile(folder() / "video.mp4"), "only copy");
  EXPECT_EQ(files::readFile(folder() / "manifest.json"), R"({"version":1,"recordingId":"rec-1"})");
}

TEST_F(PendingStoreTest, HasLocalCopyLooksOnlyForTheManifestFile) {
  EXPECT_FALSE(store->hasLocalCopy("rec-1"));
  std::filesystem::create_directories(folder());
  EXPECT_FALSE(store->hasLocalCopy("rec-1")) << "a folder without manifest is no copy";
  plantManifest("rec-1", "not even json");
  EXPECT_TRUE(store->hasLocalCopy("rec-1"));
  EXPECT_TRUE(store->allEntries().empty());
}

// The temporary files are deleted on a true answer: a folder that cannot be
// looked into must not count as a copy.
TEST_F(PendingStoreTest, AFolderThatCannotBeExaminedHoldsNoCopy) {
  plantManifest("rec-1", "{}");
  std::filesystem::permissions(folder(), std::filesystem::perms::none);
  bool copy = true;
  {
    test::FilePermissionsBind asAnyUser;
    copy = store->hasLocalCopy("rec-1");
  }
  std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(copy);
  EXPECT_TRUE(store->hasLocalCopy("rec-1")) << "the same folder, once it can be looked into";
}

TEST_F(PendingStoreTest, WithoutARootNothingExists) {
  PendingUploadStore rootless(
      {.rootDirectory = [] { return std::optional<std::filesystem::path>(); },
       .files = files,
       .instances = instances});
  bool written = true;
  rootless.queue().sync([&] { written = rootless.writeEntry(content()); });
  EXPECT_FALSE(written);
  EXPECT_FALSE(rootless.hasLocalCopy("rec-1"));
  EXPECT_TRUE(rootless.allEntries().empty());
  rootless.purgeExpired();
  rootless.remove("rec-1");
  rootless.waitForPendingWork();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PendingStoreTest, ListsReadableEntriesOldestFirst) {
  const Date base(std::chrono::seconds(1'740'000'000));
  const std::pair<const char*, int> ids[] = {{"middle", 60}, {"oldest", 0}, {"newest", 120}};
  for (const auto& [id, offset] : ids) {
    auto c = content(id);
    c.createdAt = base + std::chrono::seconds(offset);
    ASSERT_TRUE(write(c));
  }
  // Skipped: a manifest without videoFile, a folder without manifest, a
  // plain file, a hidden folder.
  json::Json noVideo = manifestJson("middle");
  noVideo.erase("videoFile");
  plantManifest("broken", noVideo.dump());
  std::filesystem::create_directories(root / "incomplete");
  std::ofstream(root / "stray-file") << "x";
  std::filesystem::copy(folder("middle"), root / ".hidden-copy");

  std::vector<std::string> listed;
  for (const auto& entry : store->allEntries()) {
    listed.push_back(entry.manifest.recordingId);
    EXPECT_EQ(entry.directory, folder(entry.manifest.recordingId));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"oldest", "middle", "newest"}));
}

TEST_F(PendingStoreTest, RewritesChangeOnlyTheirFieldAndNeverCreateACopy) {
  ASSERT_TRUE(write(content()));
  const json::Json before = manifestJson();

  store->setAwaitingDecisionReason("Your disk is almost full", "rec-1");
  EXPECT_EQ(manifestJson()["awaitingDecisionReason"], "Your disk is almost full");
  store->setLastError("The network connection was lost.", "rec-1");
  store->waitForPendingWork();
  EXPECT_EQ(manifestJson()["lastError"], "The network connection was lost.");

  store->setAwaitingDecisionReason(std::nullopt, "rec-1");
  json::Json after = manifestJson();
  EXPECT_FALSE(after.contains("awaitingDecisionReason"));
  after.erase("lastError");
  EXPECT_EQ(after, before);

  // No entry, or an unreadable one: nothing is made or touched.
  store->setLastError("boom", "unknown");
  plantManifest("garbled", "{not json");
  store->setAwaitingDecisionReason("reason", "garbled");
  store->waitForPendingWork();
  EXPECT_FALSE(std::filesystem::exists(folder("unknown")));
  EXPECT_EQ(files::readFile(folder("garbled") / "manifest.json"), "{not json");
  EXPECT_TRUE(log.find("ERROR") == std::nullopt);
}

TEST_F(PendingStoreTest, RemoveLogsOnlyWhenThereWasACopy) {
  ASSERT_TRUE(write(content()));
  store->remove("rec-1");
  store->remove("rec-1");
  store->remove("never-kept");
  store->waitForPendingWork();
  EXPECT_FALSE(std::filesystem::exists(folder()));
  EXPECT_EQ(log.count("PendingUploadStore: removed local copy of"), 1u);
  EXPECT_TRUE(log.find("PendingUploadStore: removed local copy of rec-1"));
}

// --- preserve --------------------------------------------------------------

class PreserveTest : public PendingStoreTest {
 protected:
  std::shared_ptr<RecordingUploadContext> context(const std::string& id = "rec-1") {
    RecordingUploadContext::Fields f;
    f.recordingId = id;
    f.teamId = "team-9";
    f.userId = "user-3";
    f.startedAt = Date(std::chrono::seconds(1'740'824'130));
    f.rawEvents = {test::event(5, 6, 70)};
    f.viewport = ViewportDimensions{800, 600, 1};
    f.microphoneWasEnabled = true;
    f.systemAudioUrl = media("system-audio.m4a");
    f.microphoneOffsetSeconds = -0.5;
    f.extraCompleteParameters = json::Json::object_t{{"device", "tablet"}};
    return std::make_shared<RecordingUploadContext>(std::move(f), RecordingUploadContext::Targets{},
                                                    RecordingUploadContext::LiveSessions{});
  }
};

TEST_F(PreserveTest, KeepsTheContextsFilesAndFields) {
  const auto ctx = context();
  EXPECT_TRUE(store->preserve(*ctx, media("video.mp4"), media("spoken.m4a"),
                              recording / "missing-microphone.m4a", "Stopped early"));
  const auto entries = store->allEntries();
  ASSERT_EQ(entries.size(), 1u);
  const auto& m = entries[0].manifest;
  EXPECT_EQ(m.userId, "user-3");
  EXPECT_EQ(m.createdAt, ctx->startedAt());
  EXPECT_EQ(m.spokenAudioFile, "spoken-audio.m4a");
  EXPECT_FALSE(m.microphoneAudioFile);
  EXPECT_EQ(m.systemAudioFile, "system-audio.m4a");
  EXPECT_EQ(m.viewport, ctx->viewport());
  EXPECT_TRUE(m.microphoneWasEnabled);
  EXPECT_EQ(m.microphoneOffsetSeconds, -0.5);
  EXPECT_EQ(m.awaitingDecisionReason, "Stopped early");
  EXPECT_FALSE(m.recoveredAfterCrash);
  EXPECT_EQ(events::decodeEvents(files::readFile(entries[0].directory / "raw-events.json")),
            ctx->rawEvents());
}

TEST_F(PreserveTest, AnExistingCopyIsNeverWrittenAgain) {
  const auto ctx = context();
  ASSERT_TRUE(store->preserve(*ctx, media("video.mp4", "first"), std::nullopt, std::nullopt,
                              "First reason"));
  const std::string manifestBefore = files::readFile(folder() / "manifest.json");

  // Without a reason: nothing changes at all.
  EXPECT_TRUE(store->preserve(*ctx, media("video-2.mp4", "second"), std::nullopt, std::nullopt,
                              std::nullopt));
  EXPECT_EQ(files::readFile(folder() / "manifest.json"), manifestBefore);
  EXPECT_EQ(files::readFile(folder() / "video.mp4"), "first");

  // With one: only the reason.
  EXPECT_TRUE(store->preserve(*ctx, media("video-2.mp4", "second"), std::nullopt, std::nullopt,
                              "Second reason"));
  EXPECT_EQ(manifestJson()["awaitingDecisionReason"], "Second reason");
  EXPECT_EQ(files::readFile(folder() / "video.mp4"), "first");
  EXPECT_EQ(log.count("kept a local copy"), 1u);
}

TEST_F(PreserveTest, WithoutAVideoNothingIsKept) {
  EXPECT_FALSE(store->preserve(*context(), recording / "never-written.mp4", std::nullopt,
                               std::nullopt, std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(folder()));
  EXPECT_TRUE(log.find("could not keep a local copy of rec-1: Main video file is missing"));
}

}  // namespace
}  // namespace quendix
