#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quendix {

// Finds the program a running process executes, so that the launch sweep
// can tell whether a folder's recording process is another instance of this
// program. The program hands the machine's (`ProcExecutableLookup`) to
// its temporary files; tests inject their own.
class ProcessExecutableLookup {
 public:
  virtual ~ProcessExecutableLookup() = default;
  // The executable of the running process `pid`, or nothing when no such
  // process runs (or it cannot be inspected).
  virtual std::optional<std::filesystem::path> executableOf(std::int32_t pid) const = 0;
  // This process's id.
  virtual std::int32_t currentProcessId() const = 0;
};

// The lookup of this machine: the /proc/<pid>/exe links.
class ProcExecutableLookup final : public ProcessExecutableLookup {
 public:
  std::optional<std::filesystem::path> executableOf(std::int32_t pid) const override;
  std::int32_t currentProcessId() const override;
};

}  // namespace quendix
