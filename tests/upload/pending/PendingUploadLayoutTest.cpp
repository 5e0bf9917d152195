#include <gtest/gtest.h>

#include "support/ScopedEnv.h"
#include "upload/pending/PendingUploadLayout.h"

namespace quendix {
namespace {

TEST(PendingUploadLayoutTest, FolderNamesOfRecordingIds) {
  struct Case {
    std::string id;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"rec-1", "rec-1"},
      {"550e8400-e29b-41d4-a716-446655440000", "550e8400-e29b-41d4-a716-446655440000"},
      {"a..b", "a_b"},
      {"...", "_."},
      {"a....b", "a__b"},
      {"rec_1.v2", "rec_1.v2"},
      // Refused: they would name the root itself, walk out of it, hide the
      // copy from every listing, or the id guard refuses them.
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"a/b", std::nullopt},
      {"a/../b", std::nullopt},
      {"../escape", std::nullopt},
      {".hidden", std::nullopt},
      {"with space", std::nullopt},
      {std::string("nul\0id", 6), std::nullopt},
      {std::string(129, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(PendingUploadLayout::entryFolderName(c.id), c.folder);
  }
}

TEST(PendingUploadLayoutTest, KeptFileNamesTakeTheSourcesExtension) {
  EXPECT_EQ(PendingUploadLayout::keptFileName("video", "/tmp/r/video-2.mp4"), "video.mp4");
  EXPECT_EQ(PendingUploadLayout::keptFileName("spoken-audio", "/tmp/r/spoken.m4a"),
            "spoken-audio.m4a");
  EXPECT_EQ(PendingUploadLayout::keptFileName("video", "/tmp/r/raw"), "video");
  EXPECT_EQ(PendingUploadLayout::keptFileName("camera", "/tmp/r/.mp4"), "camera");
}

TEST(PendingUploadLayoutTest, RootLivesInTheUsersDataFolder) {
  test::ScopedEnv data("XDG_DATA_HOME", "/home/someone/data");
  EXPECT_EQ(PendingUploadLayout::defaultRootDirectory(),
            std::filesystem::path("/home/someone/data/com.quendix.recorder/PendingUploads"));
}

}  // namespace
}  // namespace quendix
