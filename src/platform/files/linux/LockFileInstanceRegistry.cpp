#include "platform/files/linux/LockFileInstanceRegistry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "foundation/Error.h"
#include "foundation/Files.h"

namespace quendix {

namespace {

using linux_files::UniqueFd;

std::string quoted(const std::filesystem::path& path) {
  return "\u201C" + path.string() + "\u201D";
}

Error registryError(const std::filesystem::path& where, int error, const char* step) {
  return Error("Could not register this copy of the program in " + quoted(where) + " (" + step +
                   "): " + std::strerror(error) + ".",
               "Check that XDG_RUNTIME_DIR names a private folder of yours.");
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

LockFileInstanceRegistry::LockFileInstanceRegistry(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

LockFileInstanceRegistry::~LockFileInstanceRegistry() {
  std::lock_guard lock(mutex_);
  if (own_) ::unlink(ownPath_.c_str());
}

std::filesystem::path LockFileInstanceRegistry::defaultFolder() {
  return files::appRuntimeDir() / "instances";
}

void LockFileInstanceRegistry::registerThisProcess() {
  std::lock_guard lock(mutex_);
  if (own_) return;
  files::createDirectories(folder_, 0700);

  std::random_device random;
  const std::string pid = std::to_string(::getpid());
  const std::filesystem::path temp =
      folder_ / ("." + pid + "." + std::to_string(random()) + ".tmp");
  UniqueFd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) throw registryError(folder_, errno, "creating the lock file");
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw registryError(folder_, error, "locking");
  }
  const std::string text = pid + "\n";
  if (::write(fd.get(), text.data(), text.size()) < 0) {
    // The pid inside is for people reading the folder; the lock is what
    // counts, so a failed write changes nothing.
  }
  const std::filesystem::path target = folder_ / (pid + ".lock");
  // Replaces a leftover of an earlier process that had the same pid.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw registryError(folder_, error, "renaming the lock file");
  }
  own_ = std::move(fd);
  ownPath_ = target;
}

bool LockFileInstanceRegistry::isRegistered() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(own_);
}

bool LockFileInstanceRegistry::isAnotherInstanceRunning() {
  std::lock_guard lock(mutex_);
  struct stat ownInfo {};
  const bool haveOwn = own_ && ::fstat(own_.get(), &ownInfo) == 0;

  std::error_code error;
  std::filesystem::directory_iterator it(folder_, error);
  if (error) return false;
  bool anotherRuns = false;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::filesystem::path path = it->path();
    // Hidden names are registrations still being made (locked a moment
    // after they are created): never judged, never removed.
    if (path.filename().string().starts_with(".")) continue;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) continue;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Our own file: a second open description would conflict with our lock.
    if (haveOwn && sameFile(info, ownInfo)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) anotherRuns = true;
      continue;
    }
    // Nobody holds it: its process is gone. Remove it, unless the name has
    // meanwhile been given to a new registration.
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && sameFile(now, info)) ::unlink(path.c_str());
  }
  return anotherRuns;
}

std::shared_ptr<InstanceRegistry> LockFileInstanceRegistry::ofThisProcess() {
  std::shared_ptr<LockFileInstanceRegistry> registry;
  try {
    registry = std::make_shared<LockFileInstanceRegistry>(defaultFolder());
    registry->registerThisProcess();
  } catch (const Error&) {
    // Without a runtime folder this copy stays unseen by others, and sees
    // none itself; the program runs on.
    if (!registry) registry = std::make_shared<LockFileInstanceRegistry>(std::filesystem::path());
  }
  return registry;
}

}  // namespace quendix
