#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/JsonDecoding.h"

namespace quendix {

// One recording agreement as the service stores it. "agreed_at" and
// "platform" are carried, not interpreted.
struct RecordingConsentPayload {
  std::int64_t version = 0;
  std::optional<std::string> agreed_at;
  std::optional<std::string> platform;

  static RecordingConsentPayload fromJson(const json::Json& value) {
    const auto& o = jsondecode::object(value, "The recording agreement");
    return {jsondecode::requiredInteger(o, "version"), jsondecode::optionalString(o, "agreed_at"),
            jsondecode::optionalString(o, "platform")};
  }
};

}  // namespace quendix
