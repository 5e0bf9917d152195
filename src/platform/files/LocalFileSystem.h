#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace quendix {

// The few file operations the program needs beyond the standard library:
// a copy that shares storage with its source where the file system can,
// and the creation ("birth") date of a file or folder.
//
//   auto files = std::make_shared<LinuxLocalFileSystem>();
//   files->cloneOrCopyFile(temporaryVideo, keptFolder / "video.mp4",
//                          LocalFileSystem::SourceState::finished);
//
// Not a general file API: plain reads, writes and listings go through
// std::filesystem and the foundation's file helpers.
// Thread-safe: every member may be called from any thread; calls block on
// the disk.
class LocalFileSystem {
 public:
  using WallTime = std::chrono::system_clock::time_point;

  // How a copy was made, cheapest first.
  enum class CopyMethod {
    clone,          // copy-on-write: instant, no extra space until either side changes
    hardLink,       // the same file under a second name: instant, only for a finished source
    copyFileRange,  // copied inside the kernel
    plainCopy,      // read and written through the process
  };

  // What becomes of the source after the copy. A finished source, and its
  // copy, are never written again in place, by anyone: they are only read,
  // deleted, or replaced by another file renamed over them. Only then may
  // the copy be the source's own file under a second name, since a write
  // through either name would show through the other.
  enum class SourceState { mayChange, finished };

  virtual ~LocalFileSystem() = default;

  // Copies the regular file `source` to `destination`, which must not exist
  // (the caller clears the way), as a clone when the file system can; else,
  // for a finished source that is already private and on the same file
  // system, as a hard link; otherwise as a full copy. The copy is private to
  // the user (0600). The source is never moved, and its bytes, owner and
  // permissions are never changed; a hard link only gives it a second name
  // (seen in its link count and change time). On failure nothing is left at
  // `destination` and a quendix::Error says what went wrong and what to do.
  virtual CopyMethod cloneOrCopyFile(const std::filesystem::path& source,
                                     const std::filesystem::path& destination,
                                     SourceState state) = 0;

  // When `item` was created; nothing when the file system keeps no creation
  // date, or `item` cannot be examined. Symbolic links are not followed.
  virtual std::optional<WallTime> creationDate(const std::filesystem::path& item) const = 0;
};

std::string_view copyMethodName(LocalFileSystem::CopyMethod method);

}  // namespace quendix
