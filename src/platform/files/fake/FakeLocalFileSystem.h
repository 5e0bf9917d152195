#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/LocalFileSystem.h"

namespace quendix {

// A LocalFileSystem for tests: copies are real (std::filesystem), creation
// dates are whatever the test set, and copies can be told to fail.
// Thread-safe.
class FakeLocalFileSystem final : public LocalFileSystem {
 public:
  // Always a plain copy, whatever `state` says.
  CopyMethod cloneOrCopyFile(const std::filesystem::path& source,
                             const std::filesystem::path& destination, SourceState state) override;
  // The date set for `item`; otherwise nothing (a file system without
  // creation dates).
  std::optional<WallTime> creationDate(const std::filesystem::path& item) const override;

  void setCreationDate(const std::filesystem::path& item, std::optional<WallTime> date);
  // Copies whose destination file name is `fileName` fail with a
  // quendix::Error (the destination is not created).
  void failCopiesNamed(std::string fileName);
  // The destinations copied so far, in order.
  std::vector<std::filesystem::path> copies() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, WallTime> dates_;
  std::set<std::string> failingNames_;
  std::vector<std::filesystem::path> copies_;
};

}  // namespace quendix
