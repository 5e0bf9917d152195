#include "platform/files/fake/FakeLocalFileSystem.h"

#include <sys/stat.h>

#include "foundation/Error.h"

namespace quendix {

LocalFileSystem::CopyMethod FakeLocalFileSystem::cloneOrCopyFile(
    const std::filesystem::path& source, const std::filesystem::path& destination,
    SourceState /*state*/) {
  {
    std::lock_guard lock(mutex_);
    if (failingNames_.contains(destination.filename().string())) {
      throw Error("Could not copy " + source.string() + ": the disk is full (scripted).",
                  "Free some disk space and try again.");
    }
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error)) {
    throw Error("Could not copy " + source.string() + ": no such file.");
  }
  if (!std::filesystem::copy_file(source, destination, error) || error) {
    throw Error("Could not copy " + source.string() + ": " + error.message() + ".");
  }
  ::chmod(destination.c_str(), 0600);
  std::lock_guard lock(mutex_);
  copies_.push_back(destination);
  return CopyMethod::plainCopy;
}

std::optional<LocalFileSystem::WallTime> FakeLocalFileSystem::creationDate(
    const std::filesystem::path& item) const {
  std::lock_guard lock(mutex_);
  const auto it = dates_.find(item.lexically_normal());
  if (it == dates_.end()) return std::nullopt;
  return it->second;
}

void FakeLocalFileSystem::setCreationDate(const std::filesystem::path& item,
                                          std::optional<WallTime> date) {
  std::lock_guard lock(mutex_);
  if (date) {
    dates_[item.lexically_normal()] = *date;
  } else {
    dates_.erase(item.lexically_normal());
  }
}

void FakeLocalFileSystem::failCopiesNamed(std::string fileName) {
  std::lock_guard lock(mutex_);
  failingNames_.insert(std::move(fileName));
}

std::vector<std::filesystem::path> FakeLocalFileSystem::copies() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

}  // namespace quendix
