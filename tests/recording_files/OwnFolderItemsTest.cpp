#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "recording_files/OwnFolderItems.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

namespace fs = std::filesystem;
using own_folder::ReadStatus;

TEST(OwnFolderItemsTest, ReadsAFileWholeUpToTheCap) {
  test::ScratchFolder scratch;
  const std::string big(4096, 'x');
  struct Case {
    std::string content;
    std::size_t maxBytes;
    ReadStatus status;
  };
  const Case cases[] = {
      {"", 16, ReadStatus::read},
      {"{\"a\":1}", 16, ReadStatus::read},
      {big, big.size(), ReadStatus::read},
      {big, big.size() - 1, ReadStatus::refused},
  };
  for (const auto& c : cases) {
    std::ofstream(scratch / "item.json", std::ios::trunc) << c.content;
    const auto file = own_folder::readSmallFile(scratch.path(), "item.json", c.maxBytes);
    EXPECT_EQ(file.status, c.status) << c.content.size() << " bytes, cap " << c.maxBytes;
    if (c.status == ReadStatus::read) {
      EXPECT_EQ(file.bytes, c.content);
    }
  }
}

// A file longer than its size said when it was opened (as if it grew since;
// the kernel's process files all say 0) is read whole within the cap and
// refused past it, never cut.
TEST(OwnFolderItemsTest, AFileLongerThanItsStatedSizeIsReadWholeOrRefused) {
  const fs::path process = "/proc/" + std::to_string(::getpid());
  std::ifstream in(process / "status");
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(expected.size(), 64u);
  ASSERT_EQ(fs::file_size(process / "status"), 0u);

  const auto whole = own_folder::readSmallFile(process, "status", 1 << 16);
  ASSERT_EQ(whole.status, ReadStatus::read);
  // The same lines up to the changing counters of this process.
  EXPECT_EQ(whole.bytes.substr(0, whole.bytes.find("State:")),
            expected.substr(0, expected.find("State:")));
  EXPECT_GT(whole.bytes.size(), 64u);

  EXPECT_EQ(own_folder::readSmallFile(process, "status", 64).status, ReadStatus::refused);
}

}  // namespace
}  // namespace quendix
