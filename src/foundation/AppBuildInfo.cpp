#include "foundation/AppBuildInfo.h"

#include "BuildInfoConfig.h"

namespace quendix {

std::string AppBuildInfo::version() {
  return QUENDIX_CONFIGURED_VERSION;
}

std::optional<std::string> AppBuildInfo::buildNumber() {
  const std::string number = QUENDIX_CONFIGURED_BUILD_NUMBER;
  if (number.empty()) return std::nullopt;
  return number;
}

}  // namespace quendix
