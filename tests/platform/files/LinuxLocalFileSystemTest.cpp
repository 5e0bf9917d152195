#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "platform/files/linux/LinuxLocalFileSystem.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using test::ScopedUmask;
using test::ScratchFolder;

std::string randomBytes(std::size_t size) {
  std::mt19937 generator(42);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class LinuxLocalFileSystemTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  LinuxLocalFileSystem files;
};

// Sizes around the copy's chunk boundaries, and an empty file.
TEST_F(LinuxLocalFileSystemTest, CopiesAreByteIdenticalPrivateAndLeaveTheSourceAlone) {
  const ScopedUmask permissive(0);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1024 * 1024 + 7},
                                 std::size_t{8 * 1024 * 1024 + 1}}) {
    SCOPED_TRACE(size);
    const auto source = scratch / ("source-" + std::to_string(size));
    const auto copy = scratch / ("copy-" + std::to_string(size));
    const std::string bytes = randomBytes(size);
    writeFile(source, bytes);
    ::chmod(source.c_str(), 0644);

    files.cloneOrCopyFile(source, copy);

    EXPECT_EQ(files::readFile(copy), bytes);
    EXPECT_EQ(files::readFile(source), bytes);
    EXPECT_EQ(test::modeOf(copy), 0600u);
    EXPECT_EQ(test::modeOf(source), 0644u);
  }
}

TEST_F(LinuxLocalFileSystemTest, AFailedCopyLeavesNothingAndSaysWhy) {
  const auto copy = scratch / "copy.mp4";
  try {
    files.cloneOrCopyFile(scratch / "missing.mp4", copy);
    FAIL() << "copying a missing file succeeded";
  } catch (const Error& error) {
    EXPECT_NE(error.errorDescription().find("missing.mp4"), std::string::npos);
    EXPECT_TRUE(error.recoverySuggestion().has_value());
  }
  EXPECT_FALSE(std::filesystem::exists(copy));

  // A folder is no file to copy.
  std::filesystem::create_directory(scratch / "folder");
  EXPECT_THROW(files.cloneOrCopyFile(scratch / "folder", copy), Error);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(LinuxLocalFileSystemTest, AnExistingDestinationIsNeverOverwrittenOrRemoved) {
  writeFile(scratch / "source", "new");
  writeFile(scratch / "copy", "old");
  EXPECT_THROW(files.cloneOrCopyFile(scratch / "source", scratch / "copy"), Error);
  EXPECT_EQ(files::readFile(scratch / "copy"), "old");
}

// Across file systems neither a clone nor (on recent kernels) an in-kernel
// copy is possible; the plain copy still gives the same bytes.
TEST_F(LinuxLocalFileSystemTest, CopiesAcrossFileSystems) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  std::string pattern = "/dev/shm/quendix-files-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path other = pattern;
  const std::string bytes = randomBytes(3 * 1024 * 1024 + 11);
  writeFile(scratch / "source", bytes);
  const auto method = files.cloneOrCopyFile(scratch / "source", other / "copy");
  EXPECT_NE(method, LocalFileSystem::CopyMethod::clone);
  EXPECT_EQ(files::readFile(other / "copy"), bytes);
  std::filesystem::remove_all(other);
}

TEST_F(LinuxLocalFileSystemTest, CreationDateIsTheBirthTimeWhereTheFileSystemKeepsOne) {
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  std::filesystem::create_directory(scratch / "entry");
  const auto date = files.creationDate(scratch / "entry");
  const auto after = std::chrono::system_clock::now() + std::chrono::seconds(2);
  if (!date) GTEST_SKIP() << "this file system keeps no creation dates";
  EXPECT_GE(*date, before);
  EXPECT_LE(*date, after);

  // A later modification does not move it.
  writeFile(scratch / "entry" / "file", "x");
  std::filesystem::last_write_time(
      scratch / "entry", std::filesystem::file_time_type::clock::now() + std::chrono::hours(48));
  EXPECT_EQ(files.creationDate(scratch / "entry"), date);
}

TEST_F(LinuxLocalFileSystemTest, NoCreationDateForWhatIsNotThere) {
  EXPECT_FALSE(files.creationDate(scratch / "nothing").has_value());
}

}  // namespace
}  // namespace quendix

namespace quendix {
namespace {

// Needs a folder on a file system with copy-on-write clones (Btrfs, XFS with
// reflinks), named by QUENDIX_TEST_REFLINK_DIR; skipped elsewhere.
TEST(LinuxLocalFileSystemCloneTest, ClonesWhereTheFileSystemCan) {
  const char* where = std::getenv("QUENDIX_TEST_REFLINK_DIR");
  if (!where || !*where) GTEST_SKIP() << "set QUENDIX_TEST_REFLINK_DIR to a Btrfs or XFS folder";
  const std::filesystem::path folder = std::filesystem::path(where) / "quendix-clone-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string bytes = randomBytes(5 * 1024 * 1024);
  writeFile(folder / "source", bytes);
  LinuxLocalFileSystem files;
  EXPECT_EQ(files.cloneOrCopyFile(folder / "source", folder / "clone"),
            LocalFileSystem::CopyMethod::clone);
  EXPECT_EQ(files::readFile(folder / "clone"), bytes);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quendix
