// The launch sweep of the temporary folders over the program's recovery
// store: the folders a killed session leaves, as the kill leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "api/APIError.h"
#include "recording_files/TempFileManager.h"
#include "recording_files/TempFolderFakes.h"
#include "upload/pending/LaunchRecovery.h"
#include "upload/pending/PendingStoreFixture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class LaunchRecoveryTest : public test::PendingStoreTest {
 protected:
  LaunchRecoveryTest() { launch(); }

  // What a launch of the program makes: the store, its recovery and the
  // temporary files over the same folders as the launches before.
  void launch() {
    if (temp) temp->waitForPendingWork();
    temp.reset();
    recovery.reset();
    store = std::make_unique<PendingUploadStore>(
        PendingUploadStore::Environment{.rootDirectory = [this] { return std::optional(root); },
                                        .files = files,
                                        .instances = instances});
    recovery = std::make_shared<LaunchRecovery>(LaunchRecovery::Ports{
        std::shared_ptr<PendingUploadRecovery>(store.get(), [](PendingUploadRecovery*) {}),
        [this](const std::string& teamId, const std::string& recordingId) {
          cancels.push_back(teamId + "/" + recordingId);
          if (offline) throw APIError::networkError(std::make_shared<Error>("offline"));
          if (refusing) throw APIError::badRequest("Recording not found");
        },
        [this](const std::string& recordingId) { temp->removeRecordingDirectory(recordingId); }});
    temp = std::make_unique<TempFileManager>(scratch / "tmp", recovery, processes);
  }
  ~LaunchRecoveryTest() override { temp->waitForPendingWork(); }

  std::vector<PendingUploadEntry> offered(const std::string& id) const {
    auto entries = store->allEntries();
    std::erase_if(entries, [&](const auto& entry) { return entry.manifest.recordingId != id; });
    return entries;
  }

  using Contents = std::vector<std::pair<std::string, std::string>>;
  // A folder as the kill left it: its marker (written by a process that is
  // gone) and its files.
  std::filesystem::path leave(const std::string& id, const Contents& contents) {
    RecordingSessionMarker marker;
    marker.recordingId = id;
    marker.teamId = "team-9";
    marker.userId = "user-3";
    marker.createdAt = std::chrono::time_point_cast<std::chrono::seconds>(clock.wallNow()) - 60s;
    marker.processId = 777;  // not running
    temp->writeSessionMarker(marker);
    const auto folder = temp->recordingDirectory(id);
    auto age = 0s;
    for (const auto& [name, bytes] : contents) {
      // Files listed later are newer, as a later take is.
      std::ofstream(folder / name, std::ios::binary) << bytes;
      std::filesystem::last_write_time(folder / name,
                                       std::filesystem::file_time_type::clock::now() - 600s + age);
      age += 60s;
    }
    return folder;
  }

  std::optional<PendingUploadManifest> kept(const std::string& id) const {
    std::error_code ignored;
    if (!std::filesystem::exists(folder(id) / "manifest.json", ignored)) return std::nullopt;
    return PendingUploadManifest::decode(files::readFile(folder(id) / "manifest.json"));
  }

  test::FakeProcesses processes;
  std::vector<std::string> cancels;
  bool offline = false;
  bool refusing = false;
  std::shared_ptr<LaunchRecovery> recovery;
  std::unique_ptr<TempFileManager> temp;
};

TEST_F(LaunchRecoveryTest, EveryFolderAKillLeavesBecomesAKeptUploadOrACancelledRecording) {
  struct Case {
    const char* kill;
    std::string id;
    Contents contents;
    // What the entry's video must hold; nothing: no entry, the recording is
    // cancelled on the service instead.
    std::optional<std::string> video;
    bool camera = false;
  };
  const Case cases[] = {
      {"while recording",
       "rec-recording",
       {{"video.mp4", "fragments so far"}, {"camera-video.mp4", "camera"}},
       "fragments so far",
       true},
      // Paused after a restart: the folder holds both takes, the later one
      // is what the recording is.
      {"while paused",
       "rec-paused",
       {{"video.mp4", "first take"}, {"video-restart-1.mp4", "second take up to the pause"}},
       "second take up to the pause"},
      {"just after Stop",
       "rec-stopped",
       {{"video.mp4", "the whole recording"}},
       "the whole recording"},
      {"during the countdown", "rec-countdown", {}, std::nullopt},
  };
  for (const auto& c : cases) leave(c.id, c.contents);
  // Stopped: the copy into the store was cut short before its manifest.
  std::filesystem::create_directories(folder("rec-stopped"));
  std::ofstream(folder("rec-stopped") / "video.mp4") << "the whole rec";

  temp->recoverOrRemoveRecordingTempDirectories();
  recovery->cancelUncapturedRecordings();
  temp->waitForPendingWork();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.kill);
    EXPECT_FALSE(std::filesystem::exists(temp->recordingDirectory(c.id)))
        << "its temporary folder is left";
    const auto manifest = kept(c.id);
    if (!c.video) {
      EXPECT_FALSE(std::filesystem::exists(folder(c.id)));
      EXPECT_EQ(std::count(cancels.begin(), cancels.end(), "team-9/" + c.id), 1);
      continue;
    }
    ASSERT_TRUE(manifest);
    EXPECT_EQ(files::readFile(folder(c.id) / manifest->videoFile), *c.video);
    EXPECT_EQ(manifest->recoveredAfterCrash, true);
    EXPECT_EQ(manifest->teamId, "team-9");
    EXPECT_EQ(manifest->cameraVideoFile.has_value(), c.camera);
    EXPECT_EQ(std::count(cancels.begin(), cancels.end(), "team-9/" + c.id), 0);
  }
  EXPECT_EQ(store->allEntries().size(), 3u);
}

// The data folder is full (on another file system than the temporary
// files, so every copy is a real one): the recording is offered from its
// temporary folder at every launch until it is uploaded, never dropped.
TEST_F(LaunchRecoveryTest, ARecordingTheFullDataDiskCannotKeepIsOfferedFromWhereItIs) {
  struct Case {
    const char* kill;
    std::string id;
    Contents contents;
    std::string video;
    std::optional<std::string> camera;
    std::optional<std::string> aiInference;
  };
  const Case cases[] = {
      {"just after Stop",
       "rec-full",
       {{"video.mp4", "the whole recording"}},
       "video.mp4",
       std::nullopt,
       std::nullopt},
      {"while recording, after a restart, with the camera",
       "rec-full-takes",
       {{"video.mp4", "first take"},
        {"video-restart-1.mp4", "second take"},
        {"camera-video.mp4", "camera"},
        {"ai-inference-video.mp4", "companion"}},
       "video-restart-1.mp4",
       "camera-video.mp4",
       "ai-inference-video.mp4"},
  };
  files->failCopiesNamed("video.mp4");
  for (const auto& c : cases) leave(c.id, c.contents);

  // Two launches with the disk still full: each offers the recordings again.
  for (int run = 0; run < 2; ++run) {
    launch();
    temp->recoverOrRemoveRecordingTempDirectories();
    recovery->cancelUncapturedRecordings();
    temp->waitForPendingWork();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.kill) + ", launch " + std::to_string(run + 1));
      const auto folder = temp->recordingDirectory(c.id);
      EXPECT_TRUE(std::filesystem::exists(folder / c.video)) << "the only copy is gone";
      const auto entries = offered(c.id);
      ASSERT_EQ(entries.size(), 1u) << "the recording is offered nowhere";
      const auto& entry = entries.front();
      EXPECT_EQ(entry.directory, folder);
      EXPECT_EQ(entry.manifest.videoFile, c.video);
      EXPECT_EQ(entry.manifest.cameraVideoFile, c.camera);
      EXPECT_EQ(entry.manifest.aiInferenceVideoFile, c.aiInference);
      EXPECT_EQ(entry.manifest.teamId, "team-9");
      EXPECT_EQ(entry.manifest.userId, "user-3");
      EXPECT_EQ(entry.manifest.recoveredAfterCrash, true);
      ASSERT_TRUE(entry.manifest.lastError);
      EXPECT_NE(entry.manifest.lastError->find(folder.string()), std::string::npos)
          << "the user is not told where it is";
      EXPECT_EQ(std::count(cancels.begin(), cancels.end(), "team-9/" + c.id), 0);
    }
    EXPECT_TRUE(
        log.contains("it is offered from " + temp->recordingDirectory("rec-full").string()));
  }

  // Uploaded (or deleted by the user) from there: its folder goes with it,
  // and the next launch offers nothing more.
  for (const auto& c : cases) store->remove(c.id);
  store->waitForPendingWork();
  for (const auto& c : cases) EXPECT_FALSE(std::filesystem::exists(temp->recordingDirectory(c.id)));
  launch();
  temp->recoverOrRemoveRecordingTempDirectories();
  EXPECT_TRUE(store->allEntries().empty());
}

TEST_F(LaunchRecoveryTest, ARecordingOfferedInPlaceIsKeptOnceTheDiskHasRoom) {
  files->failCopiesNamed("video.mp4");
  leave("rec-full", {{"video.mp4", "the whole recording"}});
  temp->recoverOrRemoveRecordingTempDirectories();
  temp->waitForPendingWork();
  ASSERT_EQ(offered("rec-full").size(), 1u);

  files = std::make_shared<FakeLocalFileSystem>();  // room again
  launch();
  temp->recoverOrRemoveRecordingTempDirectories();
  temp->waitForPendingWork();
  const auto entries = offered("rec-full");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().directory, folder("rec-full"));
  EXPECT_FALSE(std::filesystem::exists(temp->recordingDirectory("rec-full")));
}

// The start answer writes the marker; the disk takes milliseconds to
// flush it. A kill during that flush must already leave a marker the next
// launch finds and cancels the service's recording by.
TEST_F(LaunchRecoveryTest, AKillWhileTheMarkerIsFlushedLeavesItForTheNextLaunch) {
  const auto killed = scratch / "killed" / "tmp";
  const auto opened = RecordingSessionMarker::make("rec-open", "team-9", "user-3", std::nullopt);
  int flushes = 0;
  // Runs once the marker's bytes are synced, before they are renamed into
  // place: what is on disk then is what a kill during the flush leaves.
  files::testing::setBeforeRenameHook([&](const std::filesystem::path& scratchFile) {
    if (!scratchFile.filename().string().starts_with(".session.json")) return;
    ++flushes;
    std::filesystem::create_directories(killed);
    std::filesystem::copy(temp->recordingDirectory("rec-open"),
                          killed / temp->recordingDirectory("rec-open").filename(),
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(killed / temp->recordingDirectory("rec-open").filename() /
                            scratchFile.filename());
  });
  temp->writeSessionMarker(opened);
  files::testing::setBeforeRenameHook(nullptr);
  ASSERT_EQ(flushes, 1);

  TempFileManager nextLaunch(killed, recovery, processes);
  nextLaunch.recoverOrRemoveRecordingTempDirectories();
  recovery->cancelUncapturedRecordings();
  EXPECT_EQ(cancels, std::vector<std::string>{"team-9/rec-open"})
      << "the recording stays open on the service";
}

TEST_F(LaunchRecoveryTest, AnUncapturedRecordingWaitsForACancelThatWentThrough) {
  leave("rec-countdown", {});
  offline = true;
  temp->recoverOrRemoveRecordingTempDirectories();
  recovery->cancelUncapturedRecordings();
  temp->waitForPendingWork();
  EXPECT_TRUE(std::filesystem::exists(temp->recordingDirectory("rec-countdown") / "session.json"));

  // The next launch, online: cancelled, and the folder goes.
  offline = false;
  temp->recoverOrRemoveRecordingTempDirectories();
  recovery->cancelUncapturedRecordings();
  temp->waitForPendingWork();
  EXPECT_EQ(cancels, (std::vector<std::string>{"team-9/rec-countdown", "team-9/rec-countdown"}));
  EXPECT_FALSE(std::filesystem::exists(temp->recordingDirectory("rec-countdown")));
}

TEST_F(LaunchRecoveryTest, ARefusedCancelIsNotAskedAgain) {
  leave("rec-countdown", {});
  refusing = true;
  temp->recoverOrRemoveRecordingTempDirectories();
  recovery->cancelUncapturedRecordings();
  temp->waitForPendingWork();
  EXPECT_FALSE(std::filesystem::exists(temp->recordingDirectory("rec-countdown")));
  EXPECT_TRUE(log.contains("The service refused to cancel recording rec-countdown"));
}

TEST_F(LaunchRecoveryTest, AnEntryWithoutManifestAndNothingToRebuildItFromIsReported) {
  std::filesystem::create_directories(folder("rec-orphan"));
  std::ofstream(folder("rec-orphan") / "video.mp4") << "half a copy";
  files->setCreationDate(folder("rec-orphan"), clock.wallNow() - 10min);

  temp->recoverOrRemoveRecordingTempDirectories();
  store->purgeExpired();

  EXPECT_TRUE(log.contains("PendingUploadStore: local copy rec-orphan has no manifest"))
      << "left without a word";
  // An hour on, the purge takes it.
  clock.advance(1h);
  store->purgeExpired();
  EXPECT_FALSE(std::filesystem::exists(folder("rec-orphan")));
}

}  // namespace
}  // namespace quendix
