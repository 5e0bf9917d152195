#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Error.h"
#include "foundation/Json.h"

namespace quendix {

// A body that does not have the shape a record expects. The description
// names the member and what was wrong, never its value (values may be
// tokens).
class JsonDecodingError : public Error {
 public:
  explicit JsonDecodingError(std::string description) : Error(std::move(description)) {}
};

// A record that decodes itself from JSON, strictly: a member the record
// names with the wrong JSON type fails the whole decoding; members it does
// not name are ignored.
template <typename T>
concept JsonDecodable = requires(const json::Json& value) {
  { T::fromJson(value) } -> std::same_as<T>;
};

namespace jsondecode {

// Each throws JsonDecodingError. "Optional" members may be absent or null.
const json::Json& object(const json::Json& value, std::string_view what = "The body");
bool requiredBool(const json::Json& object, const char* key);
std::string requiredString(const json::Json& object, const char* key);
std::int64_t requiredInteger(const json::Json& object, const char* key);
std::optional<std::string> optionalString(const json::Json& object, const char* key);
std::optional<std::int64_t> optionalInteger(const json::Json& object, const char* key);
std::optional<bool> optionalBool(const json::Json& object, const char* key);

template <JsonDecodable T>
std::optional<T> optionalRecord(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return T::fromJson(*it);
}

// Parses `body` as JSON; throws JsonDecodingError for an empty or invalid
// text.
json::Json parse(std::string_view body);

}  // namespace jsondecode

// Parses and decodes a whole body as T; throws JsonDecodingError.
template <JsonDecodable T>
T decodeJsonBody(std::string_view body) {
  return T::fromJson(jsondecode::parse(body));
}

}  // namespace quendix
