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

using State = LocalFileSystem::SourceState;
using Method = LocalFileSystem::CopyMethod;

constexpr State kStates[] = {State::mayChange, State::finished};

std::string nameOf(State state) {
  return state == State::finished ? "finished" : "may change";
}

class LinuxLocalFileSystemTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  LinuxLocalFileSystem files;
};

// A folder on a file system other than the scratch folder's, removed
// afterwards; empty when this machine has none to offer.
class OtherFileSystemFolder {
 public:
  explicit OtherFileSystemFolder(const std::filesystem::path& near) {
    struct stat here {};
    struct stat shm {};
    if (::stat(near.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0) return;
    if (here.st_dev == shm.st_dev) return;
    std::string pattern = "/dev/shm/quendix-files-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~OtherFileSystemFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sizes around the copy's chunk boundaries, and an empty file. A source
// that others may read is copied whatever becomes of it: a link would have
// to share (or change) its permissions.
TEST_F(LinuxLocalFileSystemTest, CopiesAreByteIdenticalPrivateAndLeaveTheSourceAlone) {
  const ScopedUmask permissive(0);
  for (const State state : kStates) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1024 * 1024 + 7},
                                   std::size_t{8 * 1024 * 1024 + 1}}) {
      SCOPED_TRACE(nameOf(state) + ", " + std::to_string(size) + " bytes");
      const auto source = scratch / ("source-" + std::to_string(size));
      const auto copy = scratch / ("copy-" + std::to_string(size));
      std::filesystem::remove(copy);
      const std::string bytes = randomBytes(size);
      writeFile(source, bytes);
      ::chmod(source.c_str(), 0644);

      EXPECT_NE(files.cloneOrCopyFile(source, copy, state), Method::hardLink);

      EXPECT_EQ(files::readFile(copy), bytes);
      EXPECT_EQ(files::readFile(source), bytes);
      EXPECT_EQ(test::modeOf(copy), 0600u);
      EXPECT_EQ(test::modeOf(source), 0644u);
    }
  }
}

// A finished recording's file (private, as the writers make them) is kept
// at once on a file system without clones: the copy outlives the recording's
// temporary file with every byte.
TEST_F(LinuxLocalFileSystemTest, AFinishedPrivateSourceIsKeptWithoutCopyingAndOutlivesIt) {
  const ScopedUmask permissive(0);
  const auto source = scratch / "video.mp4";
  const auto copy = scratch / "kept" / "video.mp4";
  std::filesystem::create_directory(scratch / "kept");
  const std::string bytes = randomBytes(3 * 1024 * 1024 + 5);
  writeFile(source, bytes);
  ::chmod(source.c_str(), 0600);

  const auto method = files.cloneOrCopyFile(source, copy, State::finished);
  EXPECT_TRUE(method == Method::clone || method == Method::hardLink) << copyMethodName(method);
  EXPECT_EQ(test::modeOf(source), 0600u);

  std::filesystem::remove(source);
  EXPECT_EQ(files::readFile(copy), bytes);
  EXPECT_EQ(test::modeOf(copy), 0600u);
}

// A source that may be written again gets a copy of its own even when it
// could be linked: a later write must not reach the copy.
TEST_F(LinuxLocalFileSystemTest, ASourceThatMayChangeIsNeverShared) {
  const auto source = scratch / "source";
  writeFile(source, "before");
  ::chmod(source.c_str(), 0600);

  EXPECT_NE(files.cloneOrCopyFile(source, scratch / "copy", State::mayChange), Method::hardLink);
  std::ofstream(source, std::ios::binary | std::ios::in | std::ios::out) << "AFTER!";

  EXPECT_EQ(files::readFile(scratch / "copy"), "before");
}

TEST_F(LinuxLocalFileSystemTest, AFailedCopyLeavesNothingAndSaysWhy) {
  const auto copy = scratch / "copy.mp4";
  for (const State state : kStates) {
    SCOPED_TRACE(nameOf(state));
    try {
      files.cloneOrCopyFile(scratch / "missing.mp4", copy, state);
      FAIL() << "copying a missing file succeeded";
    } catch (const Error& error) {
      EXPECT_NE(error.errorDescription().find("missing.mp4"), std::string::npos);
      EXPECT_TRUE(error.recoverySuggestion().has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A folder is no file to copy, nor to link.
    std::filesystem::create_directories(scratch / "folder");
    ::chmod((scratch / "folder").c_str(), 0700);
    EXPECT_THROW(files.cloneOrCopyFile(scratch / "folder", copy, state), Error);
    EXPECT_FALSE(std::filesystem::exists(copy));
  }
}

TEST_F(LinuxLocalFileSystemTest, AnExistingDestinationIsNeverOverwrittenOrRemoved) {
  writeFile(scratch / "source", "new");
  ::chmod((scratch / "source").c_str(), 0600);
  writeFile(scratch / "copy", "old");
  for (const State state : kStates) {
    SCOPED_TRACE(nameOf(state));
    EXPECT_THROW(files.cloneOrCopyFile(scratch / "source", scratch / "copy", state), Error);
    EXPECT_EQ(files::readFile(scratch / "copy"), "old");
  }
}

// Across file systems there is neither a clone nor a link, and (on recent
// kernels) no in-kernel copy; a copy still gives the same bytes, private.
TEST_F(LinuxLocalFileSystemTest, CopiesAcrossFileSystems) {
  const OtherFileSystemFolder other(scratch.path());
  if (other.path().empty()) GTEST_SKIP() << "no /dev/shm on another file system";
  const std::string bytes = randomBytes(3 * 1024 * 1024 + 11);
  writeFile(scratch / "source", bytes);
  ::chmod((scratch / "source").c_str(), 0600);
  for (const State state : kStates) {
    SCOPED_TRACE(nameOf(state));
    const auto copy = other.path() / ("copy-" + nameOf(state));
    const auto method = files.cloneOrCopyFile(scratch / "source", copy, state);
    EXPECT_TRUE(method == Method::copyFileRange || method == Method::plainCopy)
        << copyMethodName(method);
    EXPECT_EQ(files::readFile(copy), bytes);
    EXPECT_EQ(test::modeOf(copy), 0600u);
    EXPECT_EQ(files::readFile(scratch / "source"), bytes);
  }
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
  EXPECT_EQ(files.cloneOrCopyFile(folder / "source", folder / "clone",
                                  LocalFileSystem::SourceState::mayChange),
            LocalFileSystem::CopyMethod::clone);
  EXPECT_EQ(files::readFile(folder / "clone"), bytes);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quendix
