#include "api/JsonDecoding.h"

#include <cmath>

namespace quendix::jsondecode {

namespace {

std::string member(const char* key) {
  return std::string("The member \"") + key + "\"";
}

const json::Json* find(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> asInteger(const json::Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

}  // namespace

const json::Json& object(const json::Json& value, std::string_view what) {
  if (!value.is_object()) {
    throw JsonDecodingError(std::string(what) + " is not a JSON object.");
  }
  return value;
}

bool requiredBool(const json::Json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) throw JsonDecodingError(member(key) + " is missing.");
  if (!value->is_boolean()) throw JsonDecodingError(member(key) + " is not a Boolean.");
  return value->get<bool>();
}

std::string requiredString(const json::Json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) throw JsonDecodingError(member(key) + " is missing.");
  if (!value->is_string()) throw JsonDecodingError(member(key) + " is not a text.");
  return value->get<std::string>();
}

std::int64_t requiredInteger(const json::Json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) throw JsonDecodingError(member(key) + " is missing.");
  const auto integer = asInteger(*value);
  if (!integer) throw JsonDecodingError(member(key) + " is not an integer.");
  return *integer;
}

std::optional<std::string> optionalString(const json::Json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) throw JsonDecodingError(member(key) + " is not a text.");
  return value->get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const json::Json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  const auto integer = asInteger(*value);
  if (!integer) throw JsonDecodingError(member(key) + " is not an integer.");
  return integer;
}

std::optional<bool> optionalBool(const json::Json& object, const char* key) {
  const auto* value = find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) throw JsonDecodingError(member(key) + " is not a Boolean.");
  return value->get<bool>();
}

json::Json parse(std::string_view body) {
  if (body.empty()) throw JsonDecodingError("The body is empty.");
  try {
    return json::Json::parse(body);
  } catch (const json::Json::exception&) {
    throw JsonDecodingError("The body is not valid JSON.");
  }
}

}  // namespace quendix::jsondecode
