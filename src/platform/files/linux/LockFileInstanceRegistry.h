#pragma once

#include <filesystem>
#include <mutex>

#include "platform/files/InstanceRegistry.h"
#include "platform/files/linux/UniqueFd.h"

namespace quendix {

// InstanceRegistry on Linux: one lock file per running copy in a private
// folder of the user, $XDG_RUNTIME_DIR/com.quendix.recorder/instances/
// (0700). Each copy holds an exclusive flock on its own "<pid>.lock" for as
// long as it lives; the kernel drops the lock when the process ends, however
// it ends, so a file whose lock can be taken belongs to a dead process and is
// removed by whoever finds it.
//
// A registration file is made under a hidden temporary name, locked, and
// only then renamed into place, so no other copy can ever find it unlocked
// and mistake it for a leftover. Hidden files are ignored by the check.
//
// Thread-safe: one lock serialises registration and checks in this process.
class LockFileInstanceRegistry final : public InstanceRegistry {
 public:
  // `folder` holds the lock files; created (0700) on registration.
  explicit LockFileInstanceRegistry(std::filesystem::path folder);
  // Removes this process's registration.
  ~LockFileInstanceRegistry() override;
  LockFileInstanceRegistry(const LockFileInstanceRegistry&) = delete;
  LockFileInstanceRegistry& operator=(const LockFileInstanceRegistry&) = delete;

  // Registers this process; a second call does nothing. Throws quendix::Error
  // when the folder or the file cannot be made or locked.
  void registerThisProcess();
  bool isRegistered() const;

  bool isAnotherInstanceRunning() override;

  const std::filesystem::path& folder() const { return folder_; }
  // $XDG_RUNTIME_DIR/com.quendix.recorder/instances
  static std::filesystem::path defaultFolder();
  // The user's registry, with this process registered in it for the rest
  // of its life; unseen by others (and seeing none) without a runtime
  // folder. The program makes it early at start-up so that copies started
  // later see this one.
  static std::shared_ptr<InstanceRegistry> ofThisProcess();

 private:
  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  linux_files::UniqueFd own_;      // the locked registration file, if any
  std::filesystem::path ownPath_;  // where it was renamed to
};

}  // namespace quendix
