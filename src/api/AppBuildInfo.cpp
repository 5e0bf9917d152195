#include "api/AppBuildInfo.h"

#ifndef QUENDIX_APP_VERSION
#error "QUENDIX_APP_VERSION must be set by the build"
#endif
#ifndef QUENDIX_BUILD_NUMBER
#define QUENDIX_BUILD_NUMBER ""
#endif

namespace quendix {

std::string AppBuildInfo::version() {
  return QUENDIX_APP_VERSION;
}

std::optional<std::string> AppBuildInfo::buildNumber() {
  const std::string number = QUENDIX_BUILD_NUMBER;
  if (number.empty()) return std::nullopt;
  return number;
}

}  // namespace quendix
