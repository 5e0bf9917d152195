#include <gtest/gtest.h>

#include "upload/pending/PendingStoreFixture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::PendingStoreTest;

class PurgeTest : public PendingStoreTest {
 protected:
  Date now() const { return clock.wallNow(); }

  // A kept recording whose recording started `age` ago; its folder is new.
  void keep(const std::string& id, std::chrono::seconds age) {
    auto c = content(id);
    c.createdAt = now() - age;
    ASSERT_TRUE(write(c));
    files->setCreationDate(folder(id), now());
  }
  // A folder without manifest created `age` ago.
  void incomplete(const std::string& name, std::optional<std::chrono::seconds> age) {
    std::filesystem::create_directories(folder(name));
    std::ofstream(folder(name) / "video.mp4") << "partial";
    if (age) files->setCreationDate(folder(name), now() - *age);
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder(name)); }
};

TEST_F(PurgeTest, KeptRecordingsExpireAfterExactlySevenDays) {
  keep("exactly-7-days", 604'800s);
  keep("7-days-and-1s", 604'801s);
  keep("yesterday", 86'400s);
  store->purgeExpired();
  EXPECT_TRUE(exists("exactly-7-days"));
  EXPECT_FALSE(exists("7-days-and-1s"));
  EXPECT_TRUE(exists("yesterday"));
  EXPECT_EQ(log.count("PendingUploadStore: deleted"), 1u);
  EXPECT_TRUE(
      log.find("PendingUploadStore: deleted local copy of 7-days-and-1s, more than 7 days old"));
}

TEST_F(PurgeTest, TheManifestDateDecidesNotTheFolderDate) {
  keep("recent-recording", 3600s);
  files->setCreationDate(folder("recent-recording"), now() - 30 * 86'400s);
  store->purgeExpired();
  EXPECT_TRUE(exists("recent-recording"));
}

TEST_F(PurgeTest, FoldersWithoutManifestGoAfterAnHour) {
  incomplete("59-minutes", 59min);
  incomplete("61-minutes", 61min);
  incomplete("no-creation-date", std::nullopt);
  incomplete("8-days", 8 * 24h);
  std::filesystem::create_directories(root);
  std::ofstream(root / "stray-file") << "x";
  files->setCreationDate(root / "stray-file", now() - 2h);

  store->purgeExpired();

  EXPECT_TRUE(exists("59-minutes"));
  EXPECT_FALSE(exists("61-minutes"));
  EXPECT_TRUE(exists("no-creation-date"));
  EXPECT_FALSE(exists("8-days"));
  EXPECT_FALSE(exists("stray-file"));
  EXPECT_TRUE(log.find("PendingUploadStore: deleted incomplete local copy 61-minutes"));
  EXPECT_TRUE(log.find("PendingUploadStore: deleted local copy of 8-days, more than 7 days old"));
  EXPECT_TRUE(log.find("PendingUploadStore: deleted incomplete local copy stray-file"));
}

// An unreadable manifest may belong to a newer version of the program, or be
// damaged; either way the folder may be the only copy of a recording.
TEST_F(PurgeTest, AFolderWhoseManifestCannotBeReadIsNeverDeleted) {
  plantManifest("undecodable", R"({"version":1,"recordingId":"undecodable"})");
  std::ofstream(folder("undecodable") / "video.mp4") << "the only copy";
  files->setCreationDate(folder("undecodable"), now() - 8 * 24h);
  plantManifest("garbage", "\xff\xfe not json");
  files->setCreationDate(folder("garbage"), now() - 2h);

  store->purgeExpired();

  EXPECT_TRUE(exists("undecodable"));
  EXPECT_EQ(files::readFile(folder("undecodable") / "video.mp4"), "the only copy");
  EXPECT_TRUE(exists("garbage"));
  EXPECT_EQ(log.count("PendingUploadStore: deleted"), 0u);
  EXPECT_TRUE(log.find("PendingUploadStore: kept undecodable: its manifest cannot be read"));
}

TEST_F(PurgeTest, NothingIsDeletedWhileAnotherCopyOfTheProgramRuns) {
  keep("ancient", 30 * 86'400s);
  incomplete("leftover", 5h);
  instances->setAnotherInstanceRunning(true);

  store->purgeExpired();

  EXPECT_TRUE(exists("ancient"));
  EXPECT_TRUE(exists("leftover"));
  EXPECT_EQ(log.count("PendingUploadStore: another Quendix is running; leaving local copies to it"),
            1u);
  EXPECT_EQ(log.count("deleted"), 0u);

  instances->setAnotherInstanceRunning(false);
  store->purgeExpired();
  EXPECT_FALSE(exists("ancient"));
  EXPECT_FALSE(exists("leftover"));
}

TEST_F(PurgeTest, HiddenItemsAreLeftAlone) {
  incomplete(".in-progress", 5h);
  store->purgeExpired();
  EXPECT_TRUE(exists(".in-progress"));
}

}  // namespace
}  // namespace quendix
