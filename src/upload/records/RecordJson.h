#pragma once

#include <string>

#include "api/JsonDecoding.h"

namespace quendix::recordjson {

// A nested record that must be there: absent or null fails the whole
// answer, as a missing text would.
template <JsonDecodable T>
T requiredRecord(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    throw JsonDecodingError(std::string("The member \"") + key + "\" is missing.");
  }
  return T::fromJson(*it);
}

}  // namespace quendix::recordjson
