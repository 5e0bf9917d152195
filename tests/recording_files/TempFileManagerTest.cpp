#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/IdGuard.h"
#include "recording_files/TempFileManager.h"
#include "recording_files/TempFolderFakes.h"
#include "support/LogCapture.h"
#include "support/NestedJson.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

namespace fs = std::filesystem;
using Marker = TempFileManager::RecordingSessionMarker;
using quendix::test::modeOf;

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

Marker sampleMarker(std::string recordingId) {
  return Marker{std::move(recordingId),
                "team-7",
                std::nullopt,
                std::chrono::system_clock::time_point{} + std::chrono::seconds(1'740'821'405),
                std::nullopt,
                std::nullopt};
}

TEST(RecordingSessionMarkerTest, RoundTripsAsCompactJsonWithWholeSecondsAndNoNulls) {
  Marker full = sampleMarker("rec-1");
  full.userId = "user-3";
  full.viewport = ViewportDimensions{1920, 1080, 2};
  full.processId = 4242;
  EXPECT_EQ(full.encode(),
            R"({"createdAt":"2025-03-01T09:30:05Z","processId":4242,"recordingId":"rec-1",)"
            R"("teamId":"team-7","userId":"user-3","viewport":{"height":1080,"pixel_ratio":2,)"
            R"("width":1920}})");
  EXPECT_EQ(Marker::decode(full.encode()), full);

  const Marker minimal = sampleMarker("rec-2");
  EXPECT_EQ(minimal.encode(),
            R"({"createdAt":"2025-03-01T09:30:05Z","recordingId":"rec-2","teamId":"team-7"})");
  EXPECT_EQ(Marker::decode(minimal.encode()), minimal);

  // Sub-second parts of the creation time are not written.
  Marker fractional = sampleMarker("rec-3");
  fractional.createdAt += std::chrono::milliseconds(750);
  EXPECT_NE(fractional.encode().find(R"("createdAt":"2025-03-01T09:30:05Z")"), std::string::npos);
}

TEST(RecordingSessionMarkerTest, OlderMarkersWithoutProcessIdStillRead) {
  auto marker = Marker::decode(
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05Z","userId":null})");
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->processId, std::nullopt) << "not the reader's own process id";
  EXPECT_EQ(marker->userId, std::nullopt);
}

TEST(RecordingSessionMarkerTest, AnythingElseIsUnreadable) {
  const std::string unreadable[] = {
      "",
      "not json",
      "[]",
      R"({"teamId":"t","createdAt":"2025-03-01T09:30:05Z"})",
      R"({"recordingId":"r","createdAt":"2025-03-01T09:30:05Z"})",
      R"({"recordingId":"r","teamId":"t"})",
      R"({"recordingId":7,"teamId":"t","createdAt":"2025-03-01T09:30:05Z"})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05.250Z"})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T10:30:05+01:00"})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01 09:30:05"})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05Z","viewport":{"width":1,"height":2}})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05Z","viewport":{"width":1,"height":2,"pixel_ratio":1.5}})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05Z","processId":"12"})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05Z","processId":99999999999})",
      R"({"recordingId":"../../etc","teamId":"t","createdAt":"2025-03-01T09:30:05Z"})",
      R"({"recordingId":"","teamId":"t","createdAt":"2025-03-01T09:30:05Z"})",
      R"({"recordingId":"r","teamId":"t","createdAt":"2025-03-01T09:30:05Z","extra":)" +
          test::tooDeepArrays() + "}",
  };
  for (const std::string& text : unreadable) {
    EXPECT_EQ(Marker::decode(text), std::nullopt) << text;
  }
}

class TempFileManagerTest : public ::testing::Test {
 protected:
  fs::path folderOf(const std::string& id) { return root / ("Quendix-Recording-" + id); }

  quendix::test::ScratchFolder scratch;
  fs::path root = scratch / "cache" / "com.quendix.recorder" / "tmp";
  test::LogCapture log;
  std::shared_ptr<test::FakePendingUploadStore> store =
      std::make_shared<test::FakePendingUploadStore>();
  test::FakeProcesses processes;
  TempFileManager manager{root, store, processes};
};

TEST_F(TempFileManagerTest, FilesOfOneRecordingShareAnOwnerOnlyFolder) {
  const fs::path video = manager.createTempFile("video", "mp4", "rec-1");
  const fs::path audio = manager.createTempFile("audio-spoken", "m4a", "rec-1");
  EXPECT_EQ(video, folderOf("rec-1") / "video.mp4");
  EXPECT_EQ(audio.parent_path(), video.parent_path());
  EXPECT_FALSE(fs::exists(video)) << "the file itself is not made";
  EXPECT_EQ(modeOf(folderOf("rec-1")), 0700u);
  EXPECT_EQ(modeOf(root), 0700u);
  EXPECT_EQ(manager.trackedFiles(), (std::set<fs::path>{video, audio}));
  EXPECT_TRUE(log.contains("Created temporary file path: " + video.string()));

  ::chmod(folderOf("rec-1").c_str(), 0755);
  manager.createTempFile("camera-video", "mp4", "rec-1");
  EXPECT_EQ(modeOf(folderOf("rec-1")), 0700u) << "permissions are re-applied";
  ::chmod(folderOf("rec-1").c_str(), 0777);
  manager.writeSessionMarker(sampleMarker("rec-1"));
  EXPECT_EQ(modeOf(folderOf("rec-1")), 0700u);
}

TEST_F(TempFileManagerTest, ARecordingIdTheGuardRefusesNamesNoFolder) {
  for (const char* id : {"../escape", "", "..", "a/b", "rec 1"}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(manager.createTempFile("video", "mp4", id), UnsafeIdError);
    log.clear();
    manager.writeSessionMarker(sampleMarker(id));
    ASSERT_TRUE(log.find("Failed to write recording session marker: "));
    EXPECT_NE(log.find("Failed to write recording session marker: ")->find("ERROR"),
              std::string::npos);
    manager.removeRecordingDirectory(id);
  }
  manager.waitForPendingWork();
  EXPECT_FALSE(fs::exists(scratch / "cache" / "com.quendix.recorder" / "escape"));
  EXPECT_TRUE(manager.trackedFiles().empty());
  EXPECT_FALSE(fs::exists(root)) << "nothing was made at all";
}

TEST_F(TempFileManagerTest, MarkerIsWrittenAtomicallyAndReplaced) {
  Marker marker = sampleMarker("rec-1");
  manager.writeSessionMarker(marker);
  marker.teamId = "team-8";
  manager.writeSessionMarker(marker);
  const fs::path file = folderOf("rec-1") / "session.json";
  Marker written = marker;
  written.processId = processes.self;
  EXPECT_EQ(Marker::decode(files::readFile(file)), written)
      << "a marker that names no process is the writer's";
  EXPECT_EQ(modeOf(file), 0600u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folderOf("rec-1"))) ++entries;
  EXPECT_EQ(entries, 1u) << "no scratch file left beside the marker";
}

TEST_F(TempFileManagerTest, CleanupRemovesTheWholeFolderByItsExactName) {
  for (const char* name : {"video", "audio-spoken", "audio-microphone"}) {
    writeText(manager.createTempFile(name, "mp4", "12"), "data");
  }
  manager.writeSessionMarker(sampleMarker("12"));
  writeText(folderOf("12") / "untracked.json", "{}");
  const fs::path other = manager.createTempFile("video", "mp4", "123");
  writeText(other, "keep me");
  const fs::path neighbour = manager.createTempFile("video", "mp4", "x12");
  writeText(neighbour, "keep me too");

  manager.cleanupTempFiles("12");
  manager.waitForPendingWork();

  EXPECT_FALSE(fs::exists(folderOf("12"))) << "marker and untracked files go with the folder";
  EXPECT_TRUE(fs::exists(other)) << "recording 123 is not recording 12";
  EXPECT_TRUE(fs::exists(neighbour));
  EXPECT_EQ(manager.trackedFiles(), (std::set<fs::path>{other, neighbour}));
  EXPECT_EQ(log.count("Removed temporary file: "), 1u);
  EXPECT_TRUE(log.contains("Cleaned up 3 temporary files for recording: 12"));

  log.clear();
  manager.cleanupTempFiles("unknown");
  manager.waitForPendingWork();
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{"Cleaned up 0 temporary files for recording: unknown"});
}

TEST_F(TempFileManagerTest, RemovingARecordingDirectoryForgetsItsFiles) {
  const fs::path video = manager.createTempFile("video", "mp4", "rec-9");
  writeText(video, "data");
  const fs::path keep = manager.createTempFile("video", "mp4", "rec-90");
  manager.removeRecordingDirectory("rec-9");
  EXPECT_EQ(manager.trackedFiles(), std::set<fs::path>{keep});
  EXPECT_FALSE(fs::exists(folderOf("rec-9")));
  EXPECT_TRUE(fs::exists(folderOf("rec-90")));
}

TEST_F(TempFileManagerTest, TerminationKeepsOnlyRecordingsNotYetSafeInTheStore) {
  // Not yet in the store: kept for the next launch.
  writeText(manager.createTempFile("video", "mp4", "unsaved"), "v");
  manager.writeSessionMarker(sampleMarker("unsaved"));
  // In the store already: removed.
  writeText(manager.createTempFile("video", "mp4", "saved"), "v");
  manager.writeSessionMarker(sampleMarker("saved"));
  store->localCopies.insert("saved");
  // No readable marker: removed.
  writeText(manager.createTempFile("video", "mp4", "unmarked"), "v");
  writeText(folderOf("untracked-unmarked") / "video.mp4", "v");
  // Not ours: untouched.
  writeText(root / "other-program" / "data", "v");

  manager.applicationWillTerminate();
  manager.waitForPendingWork();

  EXPECT_TRUE(fs::exists(folderOf("unsaved") / "video.mp4"));
  EXPECT_FALSE(fs::exists(folderOf("saved")));
  EXPECT_FALSE(fs::exists(folderOf("unmarked")));
  EXPECT_FALSE(fs::exists(folderOf("untracked-unmarked")));
  EXPECT_TRUE(fs::exists(root / "other-program" / "data"));
  EXPECT_TRUE(manager.trackedFiles().empty());
  EXPECT_TRUE(log.contains("Cleaning up all temporary files (3 files)"));
  EXPECT_EQ(log.count("Keeping Quendix-Recording-unsaved: it never finished saving; the next "
                      "launch recovers it"),
            1u);
  EXPECT_TRUE(log.contains("Removed Quendix recording temp directory: " +
                           folderOf("untracked-unmarked").string()));
}

TEST_F(TempFileManagerTest, WithoutAStoreNothingIsGivenUp) {
  TempFileManager unwired(root, nullptr, processes);
  writeText(unwired.createTempFile("video", "mp4", "rec-1"), "v");
  unwired.writeSessionMarker(Marker::make("rec-1", "team-7", std::nullopt, std::nullopt));
  unwired.applicationWillTerminate();
  unwired.recoverOrRemoveRecordingTempDirectories();
  EXPECT_TRUE(fs::exists(folderOf("rec-1") / "video.mp4"));
}

}  // namespace
}  // namespace quendix
