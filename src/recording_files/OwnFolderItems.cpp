#include "recording_files/OwnFolderItems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quendix::own_folder {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The folder's descriptor; -1 with errno set when it is not a real folder.
int openFolder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder is not there as a folder of its own: nothing inside it exists.
bool meansNoFolder(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

}  // namespace

bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool isRealFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

ItemKind examine(const std::filesystem::path& folder, std::string_view name) {
  if (!isPlainName(name)) return ItemKind::absent;
  const Descriptor dir(openFolder(folder));
  if (dir.get() < 0) return meansNoFolder(errno) ? ItemKind::absent : ItemKind::unknown;
  struct stat info {};
  if (::fstatat(dir.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ItemKind::absent : ItemKind::unknown;
  }
  return S_ISREG(info.st_mode) ? ItemKind::regularFile : ItemKind::other;
}

SmallFile readSmallFile(const std::filesystem::path& folder, std::string_view name,
                        std::size_t maxBytes) {
  if (!isPlainName(name)) return {ReadStatus::absent, {}};
  const Descriptor dir(openFolder(folder));
  if (dir.get() < 0) {
    return {meansNoFolder(errno) ? ReadStatus::absent : ReadStatus::unknown, {}};
  }
  // Non-blocking: opening a FIFO for reading would otherwise wait for a
  // writer that never comes.
  const Descriptor file(::openat(dir.get(), std::string(name).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return {errno == ENOENT ? ReadStatus::absent : ReadStatus::refused, {}};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::size_t>(info.st_size) > maxBytes) {
    return {ReadStatus::refused, {}};
  }
  // Room for what fstat saw and a byte more, growing up to one byte past
  // the cap: a file that grew since fstat is read whole, or refused
  // instead of cut when it grew past the cap. (Sized for the cap from the
  // start, every read would clear the cap's worth of memory.)
  const std::size_t cap = maxBytes + 1;
  std::string bytes(std::min(static_cast<std::size_t>(info.st_size), maxBytes) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() == cap) break;
      bytes.resize(std::min(bytes.size() * 2, cap));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {ReadStatus::refused, {}};
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > maxBytes) return {ReadStatus::refused, {}};
  bytes.resize(filled);
  return {ReadStatus::read, std::move(bytes)};
}

bool removeFile(const std::filesystem::path& folder, std::string_view name) {
  if (!isPlainName(name)) return false;
  const Descriptor dir(openFolder(folder));
  if (dir.get() < 0) return false;
  return ::unlinkat(dir.get(), std::string(name).c_str(), 0) == 0;
}

bool syncFile(const std::filesystem::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::fsync(file.get()) == 0;
}

}  // namespace quendix::own_folder
