#include <gtest/gtest.h>

#include <fstream>

#include "settings/AdvancedPaneModel.h"
#include "support/ScratchFolder.h"

namespace quendix::settings {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(AdvancedPane, ByteCountsInTheFileStyle) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},
      {1'260'000, "1.3 MB"},
      {1'200'000'000, "1.2 GB"},
      {1'234'567'890, "1.23 GB"},
      {2'000'000'000'000, "2 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileByteCountText(c.bytes), c.text) << c.bytes;
}

TEST(AdvancedPane, SummaryWalksEveryFileAndCountsAMissingFolderWithZeroBytes) {
  test::ScratchFolder scratch;
  writeFile(scratch / "a" / "video.mp4", 300'000);
  writeFile(scratch / "a" / ".hidden", 200'000);
  writeFile(scratch / "a" / "parts" / "camera.mp4", 500'000);
  fs::create_symlink(scratch / "b", scratch / "a" / "link");
  writeFile(scratch / "b" / "big.bin", 4'000'000);

  const auto size = allocatedSize(scratch / "a");
  EXPECT_GE(size, 1'000'000) << "hidden files and subfolders count";
  EXPECT_LT(size, 1'500'000) << "links are not followed";
  EXPECT_EQ(allocatedSize(scratch / "gone"), 0);

  EXPECT_EQ(recordingsSummary({}), "None waiting to upload");
  EXPECT_EQ(recordingsSummary({scratch / "gone"}), "1 recording · Zero KB");
  EXPECT_EQ(recordingsSummary({scratch / "a", scratch / "gone"}),
            "2 recordings · " + fileByteCountText(size));
}

struct RecordingReveal final : FileReveal {
  std::vector<std::vector<fs::path>> reveals;
  std::vector<NotOpened> notOpened;
  void reveal(const std::vector<fs::path>& items, NotOpened said) override {
    reveals.push_back(items);
    notOpened.push_back(std::move(said));
  }
};

TEST(AdvancedPane, RevealsTheLogFileAndEveryWaitingFolderAtOnce) {
  RecordingReveal reveal;
  std::optional<fs::path> log;
  std::vector<fs::path> pending;
  int setups = 0, tours = 0;
  std::vector<fs::path> notOpenedFolders;
  AdvancedPaneModel pane(
      reveal, {[&] { return log; }, [&] { return pending; }, [&] { ++setups; }, [&] { ++tours; },
               [&](const fs::path& folder) { notOpenedFolders.push_back(folder); }});

  pane.revealLogFile();
  pane.revealPendingRecordings();
  EXPECT_TRUE(reveal.reveals.empty()) << "no log location, no recordings";
  EXPECT_FALSE(pane.revealRecordingsEnabled());

  log = "/data/dev/app.log";
  pending = {"/p/1", "/p/2", "/p/3"};
  pane.revealLogFile();
  pane.revealPendingRecordings();
  ASSERT_EQ(reveal.reveals.size(), 2u);
  EXPECT_EQ(reveal.reveals[0], std::vector<fs::path>{"/data/dev/app.log"});
  EXPECT_EQ(reveal.reveals[1], pending);
  // A folder the desktop did not open is said where the user asked.
  reveal.notOpened.at(1)("/p");
  EXPECT_EQ(notOpenedFolders, std::vector<fs::path>{"/p"});
  EXPECT_TRUE(pane.revealRecordingsEnabled());

  pane.runSetupAgain();
  pane.watchTour();
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(tours, 1);
}

}  // namespace
}  // namespace quendix::settings
