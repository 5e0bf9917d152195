#include "foundation/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/Error.h"

namespace quendix::files {

namespace {

thread_local std::function<void(const std::filesystem::path&)> beforeRenameHook;

std::string quoted(const std::filesystem::path& path) {
  return "\u201C" + path.string() + "\u201D";
}

std::string errnoText(int error) {
  return std::strerror(error);
}

std::string permissionHint(int error, const std::filesystem::path& where) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "Check that you own " + quoted(where) + " and may write to it.";
    case ENOSPC:
    case EDQUOT:
      return "Free some disk space and try again.";
    case ENOENT:
      return "Check that the folder " + quoted(where) + " exists.";
    case ENOTDIR:
      return "Something on the way to " + quoted(where) + " is a file, not a folder; move it away.";
    default:
      return "Check the disk and the permissions of " + quoted(where) + ", then try again.";
  }
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::filesystem::path homeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir) {
    return result->pw_dir;
  }
  throw Error("Cannot find your home folder.", "Set the HOME environment variable and try again.");
}

// The XDG rules: a relative or empty value is ignored.
std::filesystem::path fromEnvironment(const char* variable, const char* fallbackUnderHome) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return homeDir() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path dataHome() {
  return fromEnvironment("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path configHome() {
  return fromEnvironment("XDG_CONFIG_HOME", ".config");
}
std::filesystem::path cacheHome() {
  return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path runtimeDir() {
  if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value && value[0] == '/') return value;
  // A shared /tmp lets anyone create our name first, so the fall-back is
  // made here and refused unless it is a real folder that we own, private.
  const std::filesystem::path dir =
      std::filesystem::path("/tmp") / ("quendix-runtime-" + std::to_string(::getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    throw Error(
        "Could not create the runtime folder " + quoted(dir) + ": " + errnoText(error) + ".",
        "Set XDG_RUNTIME_DIR to a private folder of yours and try again.");
  }
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    throw Error("The runtime folder " + quoted(dir) + " is not a folder that you own.",
                "Remove " + quoted(dir) + " or set XDG_RUNTIME_DIR to a private folder of yours.");
  }
  if ((info.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    const int error = errno;
    throw Error(
        "Could not make the runtime folder " + quoted(dir) + " private: " + errnoText(error) + ".",
        "Set XDG_RUNTIME_DIR to a private folder of yours and try again.");
  }
  return dir;
}

std::filesystem::path appDataDir() {
  return dataHome() / kAppIdentifier;
}
std::filesystem::path appConfigDir() {
  return configHome() / kAppIdentifier;
}
std::filesystem::path appCacheDir() {
  return cacheHome() / kAppIdentifier;
}
std::filesystem::path appRuntimeDir() {
  return runtimeDir() / kAppIdentifier;
}

void createDirectories(const std::filesystem::path& dir, mode_t mode) {
  if (dir.empty()) throw Error("Cannot create a folder with an empty name.");
  std::filesystem::path current;
  for (const auto& part : dir) {
    current /= part;
    if (part == "/" || part.empty()) continue;
    if (::mkdir(current.c_str(), mode) == 0) {
      // mkdir applies the umask; set the mode we were asked for exactly.
      if (::chmod(current.c_str(), mode) != 0) {
        const int error = errno;
        throw Error(
            "Could not set the permissions of " + quoted(current) + ": " + errnoText(error) + ".",
            permissionHint(error, current));
      }
      continue;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    if (error == EEXIST) {
      throw Error("Could not create the folder " + quoted(current) +
                      ": a file with that name is in the way.",
                  "Move or rename the file " + quoted(current) + " and try again.");
    }
    throw Error("Could not create the folder " + quoted(current) + ": " + errnoText(error) + ".",
                permissionHint(error, current.parent_path()));
  }
  if (::chmod(dir.c_str(), mode) != 0) {
    const int error = errno;
    throw Error("Could not set the permissions of " + quoted(dir) + ": " + errnoText(error) + ".",
                permissionHint(error, dir));
  }
}

void atomicWrite(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  if (path.filename().empty()) {
    throw Error("Cannot write to " + quoted(path) + ": it names a folder, not a file.");
  }
  const std::filesystem::path parent =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Hidden and beside the target, so the rename stays on one file system.
  std::string pattern = (parent / ("." + path.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    throw FileError(error, "Could not save " + quoted(path) + ": " + errnoText(error) + ".",
                    permissionHint(error, parent));
  }
  const std::filesystem::path temp = pattern;
  // Until the rename succeeds, every exit removes the temporary file.
  struct TempGuard {
    const std::filesystem::path& temp;
    bool armed = true;
    ~TempGuard() {
      if (armed) ::unlink(temp.c_str());
    }
  } guard{temp};

  auto fail = [&](const char* step) {
    const int error = errno;
    throw FileError(error,
                    "Could not save " + quoted(path) + " (" + step + "): " + errnoText(error) + ".",
                    permissionHint(error, parent));
  };
  if (::fchmod(fd.get(), mode) != 0) fail("setting permissions");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("writing");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) fail("flushing to disk");
  if (::close(fd.release()) != 0) fail("closing");
  if (beforeRenameHook) beforeRenameHook(temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("replacing the old file");
  guard.armed = false;

  // The rename is durable only once the folder's entry is on disk.
  FileDescriptor dirFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0 || ::fsync(dirFd.get()) != 0) {
    const int error = errno;
    throw Error("Saved " + quoted(path) +
                    " but could not flush its folder to disk: " + errnoText(error) + ".",
                "Check the disk for errors; the file may be lost if the system stops now.");
  }
}

std::string readFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    throw FileError(error, "Could not read " + quoted(path) + ": " + errnoText(error) + ".",
                    error == ENOENT ? "Check that the file exists." : permissionHint(error, path));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    throw FileError(error, "Could not read " + quoted(path) + ": " + errnoText(error) + ".",
                    permissionHint(error, path));
  }
  if (S_ISDIR(info.st_mode)) {
    throw FileError(EISDIR, "Could not read " + quoted(path) + ": it is a folder, not a file.",
                    "Move the folder " + quoted(path) + " away.");
  }
  if (!S_ISREG(info.st_mode)) {
    throw FileError(EINVAL,
                    "Could not read " + quoted(path) +
                        ": it is not a regular file (a pipe, a device or a socket).",
                    "Move " + quoted(path) + " away.");
  }
  const auto tooLarge = [&] {
    return FileError(EFBIG,
                     "Could not read " + quoted(path) + ": it is larger than " +
                         std::to_string(maxBytes) + " bytes.",
                     "Move " + quoted(path) + " away.");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) throw tooLarge();
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw FileError(error, "Could not read " + quoted(path) + ": " + errnoText(error) + ".",
                      permissionHint(error, path));
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the bound all the same.
    if (static_cast<std::size_t>(n) > maxBytes - content.size()) throw tooLarge();
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

namespace testing {
void setBeforeRenameHook(std::function<void(const std::filesystem::path& temp)> hook) {
  beforeRenameHook = std::move(hook);
}
}  // namespace testing

}  // namespace quendix::files
