#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "foundation/Files.h"
#include "platform/files/ChildProcess.h"
#include "support/ScratchFolder.h"
#include "upload/pending/PendingUploadManifest.h"

namespace quendix {
namespace {

using test::ChildProcess;
using test::ScratchFolder;

// A process killed while it keeps a recording leaves either the state before
// or the state after, never a manifest that is half written: readers see an
// entry whole or not at all.
class PendingUploadCrashTest : public ::testing::Test {
 protected:
  PendingUploadCrashTest() {
    std::mt19937 generator(7);
    videoBytes.resize(6 * 1024 * 1024);
    for (auto& b : videoBytes) b = static_cast<char>(generator());
    std::ofstream(video, std::ios::binary) << videoBytes;
  }

  std::unique_ptr<ChildProcess> start(const char* mode) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{QUENDIX_PENDING_CHILD, mode, root.string(), video.string()});
  }

  std::optional<PendingUploadManifest> manifestOf(const std::filesystem::path& folder) const {
    return PendingUploadManifest::decode(files::readFile(folder / "manifest.json"));
  }

  ScratchFolder scratch;
  std::filesystem::path root = scratch / "PendingUploads";
  std::filesystem::path video = scratch / "video.mp4";
  std::string videoBytes;
};

TEST_F(PendingUploadCrashTest, KilledBeforeTheFirstManifestLeavesNoEntry) {
  auto child = start("first-write");
  ASSERT_EQ(child->readLine(), "renaming");
  child->kill();

  const auto folder = root / "rec-1";
  EXPECT_FALSE(std::filesystem::exists(folder / "manifest.json"));
  // The media are all there but nothing claims them: the launch purge
  // deletes the folder once it is an hour old.
  EXPECT_EQ(files::readFile(folder / "video.mp4"), videoBytes);
}

TEST_F(PendingUploadCrashTest, KilledWhileRewritingLeavesThePreviousManifest) {
  auto child = start("rewrite");
  ASSERT_EQ(child->readLine(), "written");
  const std::string before = files::readFile(root / "rec-1" / "manifest.json");
  ASSERT_EQ(child->readLine(), "renaming");
  child->kill();

  EXPECT_EQ(files::readFile(root / "rec-1" / "manifest.json"), before);
  const auto manifest = manifestOf(root / "rec-1");
  ASSERT_TRUE(manifest);
  EXPECT_FALSE(manifest->lastError);
}

TEST_F(PendingUploadCrashTest, KilledAtArbitraryMomentsNeverLeavesATornEntry) {
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    auto child = start("loop");
    // A different amount of work each round before the kill lands.
    for (int step = 0; step < 1 + round * 3; ++step) ASSERT_TRUE(child->readLine());
    child->kill();

    for (const auto& item : std::filesystem::directory_iterator(root)) {
      if (!std::filesystem::exists(item.path() / "manifest.json")) continue;  // before state
      const auto manifest = manifestOf(item.path());
      ASSERT_TRUE(manifest) << "torn manifest in " << item.path();
      EXPECT_EQ(files::readFile(item.path() / manifest->videoFile), videoBytes);
      EXPECT_EQ(files::readFile(item.path() / *manifest->spokenAudioFile), videoBytes);
      EXPECT_EQ(files::readFile(item.path() / manifest->rawEventsFile), "[]");
    }
  }
}

}  // namespace
}  // namespace quendix
