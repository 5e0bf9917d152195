#pragma once

#include <sys/types.h>

#include <filesystem>

namespace quendix::test {

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The permission bits of `path` itself (a link is not followed); 0 when it
// cannot be read.
mode_t modeOf(const std::filesystem::path& path);

}  // namespace quendix::test
