#pragma once

#include <optional>
#include <string>

namespace quendix {

// The version and build number of the running program, settings of the
// build (the project's version; the CMake cache variable
// QUENDIX_BUILD_NUMBER; an empty one means none).
struct AppBuildInfo {
  static std::string version();
  // Absent when the build set none.
  static std::optional<std::string> buildNumber();
};

}  // namespace quendix
