#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendix {

// The body of a 422 answer: `error` and `message` texts and `errors`, an
// object from field names to lists of messages; all three required.
// `errors` keeps the order in which the body lists its fields.
struct APIValidationErrorResponse {
  std::string error;
  std::string message;
  std::vector<std::pair<std::string, std::vector<std::string>>> errors;

  // Throws JsonDecodingError.
  static APIValidationErrorResponse decode(std::string_view body);
};

}  // namespace quendix
