#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendix::json {

using Json = nlohmann::json;

// Compact text with keys in byte order (nlohmann::json keeps objects
// sorted) and UTF-8 left as it is. Throws quendix::Error for text that is
// not valid UTF-8 rather than write something unreadable.
std::string dumpCompact(const Json& value);

// Arrays and objects nested deeper than this are refused by `parse`: no
// file or answer of ours comes near it, and code that walks a value
// recursively must not run out of stack on a hostile one.
inline constexpr int kMaxNestingDepth = 128;

// Parses text; throws quendix::Error with a readable message on bad input,
// including nesting deeper than kMaxNestingDepth.
Json parse(std::string_view text);

// ISO 8601 in UTC with whole seconds: "2024-05-01T09:30:00Z".
std::string formatISO8601(std::chrono::system_clock::time_point time);
// Accepts the form above, fractional seconds and numeric offsets
// ("+02:00"); nullopt for anything else, and for a date the clock cannot
// hold (before 1677-09-21T00:12:43.145224192Z or after
// 2262-04-11T23:47:16.854775807Z).
std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text);

// Sets `key` only when the optional has a value: optional fields are left
// out of the output, never written as null.
template <typename T>
void setOptional(Json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}
// Reads an optional field; absent and null both give nullopt.
template <typename T>
std::optional<T> getOptional(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->template get<T>();
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
std::string base64Encode(std::string_view bytes);
// nullopt on characters outside the alphabet or bad padding.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace quendix::json
