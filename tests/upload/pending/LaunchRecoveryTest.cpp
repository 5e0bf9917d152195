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
  LaunchRecoveryTest() {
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
