#pragma once

#include <optional>
#include <string>

#include "api/JsonDecoding.h"

namespace quendix {

// The small error object of a failed answer: any JSON object whose
// `error` and `message` members, where present and not null, are texts.
struct APIErrorResponse {
  std::optional<std::string> error;
  std::optional<std::string> message;

  static APIErrorResponse fromJson(const json::Json& value) {
    const auto& object = jsondecode::object(value);
    return {jsondecode::optionalString(object, "error"),
            jsondecode::optionalString(object, "message")};
  }
};

}  // namespace quendix
