#pragma once

#include <optional>
#include <string>

#include "api/JsonDecoding.h"

namespace quendix {

// The envelope of every JSON answer of the service: a success flag, an
// optional message and an optional payload of type T.
//
// Decoding is strict: `success` must be a Boolean; `message`, when present
// and not null, a text; `data`, when present and not null, must decode as
// T. Other members are ignored. The core hands a decoded envelope to the
// caller unexamined: `success` false or a missing `data` is the calling
// service's business.
template <JsonDecodable T>
struct APIResponse {
  bool success = false;
  std::optional<std::string> message;
  std::optional<T> data;

  static APIResponse fromJson(const json::Json& value) {
    const auto& object = jsondecode::object(value);
    APIResponse response;
    response.success = jsondecode::requiredBool(object, "success");
    response.message = jsondecode::optionalString(object, "message");
    response.data = jsondecode::optionalRecord<T>(object, "data");
    return response;
  }
};

}  // namespace quendix
