#include "local_service/recording/StorageRequest.h"

#include <strings.h>

namespace quendix::local_service {

std::optional<std::string> StorageRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace quendix::local_service
