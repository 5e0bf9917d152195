#include "recording_files/ProcessExecutableLookup.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace quendix {

std::optional<std::filesystem::path> ProcExecutableLookup::executableOf(std::int32_t pid) const {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  // A replaced binary reads "<path> (deleted)"; kept as it is, it still
  // begins with the program's path.
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || target.empty()) return std::nullopt;
  return target;
}

std::int32_t ProcExecutableLookup::currentProcessId() const {
  return static_cast<std::int32_t>(::getpid());
}

}  // namespace quendix
