#include <gtest/gtest.h>

#include "upload/pending/PendingStoreFixture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::PendingStoreTest;

class RecoveryTest : public PendingStoreTest {
 protected:
  RecordingSessionMarker marker(const std::string& id = "rec-1") {
    RecordingSessionMarker m;
    m.recordingId = id;
    m.teamId = "team-9";
    m.userId = "user-3";
    m.createdAt = Date(std::chrono::seconds(1'740'824'130));
    m.viewport = ViewportDimensions{1280, 720, 1};
    m.processId = 4242;
    return m;
  }
  // A media file in the recording folder, modified `age` ago.
  std::filesystem::path aged(const std::string& name, const std::string& bytes,
                             std::chrono::seconds age) {
    const auto path = media(name, bytes);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
    return path;
  }
  std::optional<PendingUploadManifest> kept(const std::string& id = "rec-1") const {
    return PendingUploadManifest::decode(files::readFile(folder(id) / "manifest.json"));
  }
};

TEST_F(RecoveryTest, TakesTheNewestNonEmptyVideoOfTheFolder) {
  aged("video.mp4", "first take", 600s);
  aged("video-restart-1.mp4", "second take", 300s);
  aged("video-restart-2.mp4", "", 10s);               // empty: the writer never got going
  aged("Video-restart-3.mp4", "capital V", 5s);       // no candidate
  aged("video-restart-4.MP4", "upper-case ext", 5s);  // no candidate
  aged("ai-inference-video.mp4", "ai", 300s);
  aged("camera-video.mp4", "", 300s);  // empty: left out

  EXPECT_TRUE(store->recoverInterruptedRecording(marker(), recording));

  const auto m = kept();
  ASSERT_TRUE(m);
  EXPECT_EQ(files::readFile(folder() / m->videoFile), "second take");
  EXPECT_EQ(m->videoFile, "video.mp4");
  EXPECT_EQ(m->aiInferenceVideoFile, "ai-inference.mp4");
  EXPECT_FALSE(m->cameraVideoFile);
  EXPECT_EQ(m->recoveredAfterCrash, true);
  EXPECT_FALSE(m->microphoneWasEnabled);
  EXPECT_EQ(m->createdAt, marker().createdAt);
  EXPECT_EQ(m->userId, "user-3");
  EXPECT_EQ(m->viewport, marker().viewport);
  EXPECT_FALSE(m->spokenAudioFile);
  EXPECT_FALSE(m->awaitingDecisionReason);
  EXPECT_FALSE(m->extraCompleteParametersJSON);
  EXPECT_EQ(files::readFile(folder() / "raw-events.json"), "[]");
  EXPECT_TRUE(std::filesystem::exists(recording / "video.mp4")) << "the caller deletes it";
}

TEST_F(RecoveryTest, AnEmptyNewerVideoLeavesTheOlderOne) {
  aged("video.mp4", "first take", 600s);
  aged("video-restart-1.mp4", "", 10s);
  ASSERT_TRUE(store->recoverInterruptedRecording(marker(), recording));
  EXPECT_EQ(files::readFile(folder() / "video.mp4"), "first take");
}

TEST_F(RecoveryTest, NoVideoMeansNothingToRecover) {
  aged("video.mp4", "", 60s);
  aged("spoken.m4a", "audio", 60s);
  EXPECT_TRUE(store->recoverInterruptedRecording(marker(), recording));
  EXPECT_FALSE(std::filesystem::exists(folder()));
  const auto line =
      log.find("PendingUploadStore: interrupted recording rec-1 has no video — nothing to recover");
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("WARNING"), std::string::npos);
}

TEST_F(RecoveryTest, AnExistingCopyIsEnoughWithoutLookingAtTheFolder) {
  ASSERT_TRUE(write(content()));
  const std::string before = files::readFile(folder() / "manifest.json");
  EXPECT_TRUE(store->recoverInterruptedRecording(marker(), scratch / "no-such-folder"));
  EXPECT_EQ(files::readFile(folder() / "manifest.json"), before);
  EXPECT_FALSE(log.find("nothing to recover"));
}

TEST_F(RecoveryTest, AKeptCopyWithAnUnreadableManifestIsLeftAlone) {
  plantManifest("rec-1", "{truncated");
  std::ofstream(folder() / "video.mp4") << "the only copy";
  aged("video.mp4", "temporary take", 60s);
  EXPECT_FALSE(store->recoverInterruptedRecording(marker(), recording))
      << "the temporary folder may be the only good copy: it stays";
  EXPECT_EQ(files::readFile(folder() / "video.mp4"), "the only copy");
  EXPECT_EQ(files::readFile(folder() / "manifest.json"), "{truncated");
}

TEST_F(RecoveryTest, AFailedWriteKeepsTheTemporaryFolder) {
  aged("video.mp4", "take", 60s);
  files->failCopiesNamed("video.mp4");
  EXPECT_FALSE(store->recoverInterruptedRecording(marker(), recording));
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace
}  // namespace quendix
