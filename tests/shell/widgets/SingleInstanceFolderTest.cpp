#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "shell/widgets/SingleInstance.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

TEST(SingleInstanceFolderTest, AFolderOfAnotherUserIsNotUsed) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  test::ScratchFolder scratch;
  test::LogCapture logs;
  SingleInstance::Options options;
  options.folder = scratch.path() / "links";
  std::filesystem::create_directories(options.folder);
  ASSERT_EQ(::chown(options.folder.c_str(), 65534, 65534), 0);
  SingleInstance first(options);
  EXPECT_EQ(first.start({}), SingleInstance::Role::unavailable);
  EXPECT_TRUE(logs.contains("not a private folder of this user"));
}

}  // namespace
}  // namespace quendix
