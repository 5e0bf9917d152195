#include "platform/files/linux/LinuxLocalFileSystem.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "platform/files/linux/UniqueFd.h"

namespace quendix {

namespace {

using linux_files::UniqueFd;

// One read or copy_file_range step. Big enough that a multi-gigabyte video
// takes few system calls, small enough that the plain copy's buffer is no
// burden and a signal is seen between steps.
constexpr std::size_t kCopyChunkBytes = 8 * 1024 * 1024;
constexpr std::size_t kPlainCopyBufferBytes = 1024 * 1024;

std::string quoted(const std::filesystem::path& path) {
  return "\u201C" + path.string() + "\u201D";
}

Error copyError(const std::filesystem::path& source, const std::filesystem::path& destination,
                int error, const char* step) {
  std::string hint;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      hint = "Free some disk space and try again.";
      break;
    case ENOENT:
      hint = "Check that " + quoted(source) + " still exists.";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      hint = "Check that you may read " + quoted(source) + " and write to " +
             quoted(destination.parent_path()) + ".";
      break;
    default:
      hint = "Check the disk and try again.";
  }
  return Error("Could not copy " + quoted(source) + " to " + quoted(destination) + " (" + step +
                   "): " + std::strerror(error) + ".",
               hint);
}

// errno values that mean "this file system (pair) cannot do it", after
// which the next, plainer method is tried.
bool isUnsupported(int error) {
  return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTTY ||
         error == EINVAL || error == EBADF || error == EPERM;
}

enum class RangeResult { copied, unsupported };

RangeResult copyWithFileRange(int in, int out, const std::filesystem::path& source,
                              const std::filesystem::path& destination, off_t expectedSize) {
  off_t copied = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kCopyChunkBytes, 0);
    if (n > 0) {
      copied += n;
      continue;
    }
    if (n == 0) {
      // Some file systems answer 0 at once instead of failing; the file
      // then still has to be copied another way.
      if (copied == 0 && expectedSize > 0) return RangeResult::unsupported;
      return RangeResult::copied;
    }
    if (errno == EINTR) continue;
    if (copied == 0 && isUnsupported(errno)) return RangeResult::unsupported;
    throw copyError(source, destination, errno, "copy_file_range");
  }
}

void plainCopy(int in, int out, const std::filesystem::path& source,
               const std::filesystem::path& destination) {
  // Start over: an earlier method may have moved the offsets.
  if (::lseek(in, 0, SEEK_SET) < 0 || ::lseek(out, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) != 0) {
    throw copyError(source, destination, errno, "rewinding");
  }
  std::vector<char> buffer(kPlainCopyBufferBytes);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw copyError(source, destination, errno, "reading");
    }
    ssize_t written = 0;
    while (written < n) {
      const ssize_t w =
          ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        throw copyError(source, destination, errno, "writing");
      }
      written += w;
    }
  }
}

// A new, empty file at `destination` for the copy, private (0600) whatever
// the umask; an existing file there is an error and is left alone.
UniqueFd createPrivateFile(const std::filesystem::path& source,
                           const std::filesystem::path& destination) {
  UniqueFd out(
      ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out) throw copyError(source, destination, errno, "creating the copy");
  if (::fchmod(out.get(), 0600) != 0) {
    const int error = errno;
    ::unlink(destination.c_str());
    throw copyError(source, destination, error, "permissions");
  }
  return out;
}

// Gives the source `opened` (its fstat) a second name at `destination`.
// Only a file of ours that is already private qualifies: the link shares
// its permissions, which must not be changed to make the copy private.
// False, with nothing left at `destination`, when no link can be made (other
// file system, no links there, a source that is no longer the file opened).
bool linkPrivateFile(const struct stat& opened, const std::filesystem::path& source,
                     const std::filesystem::path& destination) {
  if ((opened.st_mode & 07777) != 0600 || opened.st_uid != ::geteuid()) return false;
  // link() does not follow a link at `source`: a source that is a symbolic
  // link, or was replaced since it was opened, shows as another file below.
  if (::link(source.c_str(), destination.c_str()) != 0) {
    if (errno == EEXIST) throw copyError(source, destination, errno, "creating the copy");
    return false;
  }
  struct stat linked {};
  if (::lstat(destination.c_str(), &linked) == 0 && linked.st_dev == opened.st_dev &&
      linked.st_ino == opened.st_ino && (linked.st_mode & 07777) == 0600) {
    return true;
  }
  ::unlink(destination.c_str());
  return false;
}

}  // namespace

LocalFileSystem::CopyMethod LinuxLocalFileSystem::cloneOrCopyFile(
    const std::filesystem::path& source, const std::filesystem::path& destination,
    SourceState state) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) throw copyError(source, destination, errno, "opening the source");
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) throw copyError(source, destination, errno, "examining");
  if (!S_ISREG(info.st_mode)) {
    throw Error("Could not copy " + quoted(source) + ": it is not a regular file.",
                "Choose a file, not a folder or a device.");
  }

  UniqueFd out = createPrivateFile(source, destination);
  // Until the copy is whole, every exit removes what was started.
  struct Cleanup {
    const std::filesystem::path& path;
    bool armed = true;
    ~Cleanup() {
      if (armed) ::unlink(path.c_str());
    }
  } cleanup{destination};

  // A clone is as quick as a link and stays apart from the source whatever
  // becomes of it, so a link is only tried where no clone can be made.
  CopyMethod method = CopyMethod::clone;
  if (::ioctl(out.get(), FICLONE, in.get()) != 0) {
    if (state == SourceState::finished) {
      // The empty file made for the clone gives way to the link; while
      // nothing of ours stands there, nothing is to be cleaned up.
      out.reset();
      ::unlink(destination.c_str());
      cleanup.armed = false;
      if (linkPrivateFile(info, source, destination)) return CopyMethod::hardLink;
      out = createPrivateFile(source, destination);
      cleanup.armed = true;
    }
    method = CopyMethod::copyFileRange;
    if (copyWithFileRange(in.get(), out.get(), source, destination, info.st_size) ==
        RangeResult::unsupported) {
      method = CopyMethod::plainCopy;
      plainCopy(in.get(), out.get(), source, destination);
    }
  }
  // A failed close can be the first report of a failed write (NFS, quota).
  if (::close(out.release()) != 0) throw copyError(source, destination, errno, "closing the copy");
  cleanup.armed = false;
  return method;
}

std::optional<LocalFileSystem::WallTime> LinuxLocalFileSystem::creationDate(
    const std::filesystem::path& item) const {
  struct statx info {};
  if (::statx(AT_FDCWD, item.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0) {
    return std::nullopt;
  }
  if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
  const auto since = std::chrono::seconds(info.stx_btime.tv_sec) +
                     std::chrono::nanoseconds(info.stx_btime.tv_nsec);
  return WallTime(std::chrono::duration_cast<WallTime::duration>(since));
}

}  // namespace quendix
