#include "logging/PortCheck.h"

#include "logging/Logger.h"

namespace quendix {

void reportMissingPorts([[maybe_unused]] std::string_view record,
                        [[maybe_unused]] const std::vector<std::string>& missing) {
#ifndef NDEBUG
  if (missing.empty()) return;
  std::string names;
  for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
  Logger::warning(std::string(record) + " has unset ports: " + names);
#endif
}

}  // namespace quendix
