#pragma once

// The one property every redacted log keeps: a credential planted in any of
// the forms a log carries, between any text at all, is gone from the output.
// Shared by the fuzz target and the randomized unit test.

#include <array>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "logging/LogRedaction.h"

namespace quendix::test {

// "{}" stands for the credential.
inline constexpr std::array<std::string_view, 30> kCredentialForms = {
    "Bearer {}",
    "bearer\t{}",
    "Bearer+{}",
    "Bearer%20{}",
    "\"Bearer {}\"",
    "'Bearer {}'",
    "Authorization: Bearer {}",
    "authorization:{}",
    "Authorization: Basic {}",
    "Authorization: Token {}",
    "Authorization: \"Bearer {}\"",
    R"({"access_token": "{}"})",
    R"({"refreshToken":"{}","x":1})",
    R"({"Authorization": "Bearer {}"})",
    R"({"authorization":"{}"})",
    R"({"password": "{}", "client_secret":"x"})",
    R"("{\"access_token\":\"{}\"}")",
    "https://example.com/cb?access_token={}&x=1",
    "https://example.com/cb#id_token={}",
    "GET /cb?authorization=Bearer%20{}&y=1",
    "next=%2Fcb%3Frefresh_token%3D{}%26y%3D1",
    "client_secret%3D{}%26k%3D2",
    "token: {}",
    "id_token = {}",
    "access_token=\"{}\"",
    "refresh_token='{}'",
    "password={}",
    "api-key: {}",
    "x-api-key={}",
    "client_secret: \"{}\"",
};

// Characters a credential is made of here: what bearer tokens, API keys
// and URL-safe Base64 use, without the separators ("=", "%", quotes) that
// redaction itself writes or that end a value.
inline bool isCredentialChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '~' || c == '+' || c == '/';
}

inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

struct Planted {
  std::string input;
  std::string credential;
};

// The log line `before` + form + `after`, or nothing when the credential
// could be found in the output for another reason than a leak: too short to
// be told apart, made of other characters, present elsewhere in the input,
// part of a word redaction writes, or a key.
inline std::optional<Planted> plant(std::size_t form, std::string_view before,
                                    std::string_view credential, std::string_view after) {
  const std::string_view pattern = kCredentialForms[form % kCredentialForms.size()];
  const auto hole = pattern.find("{}");
  Planted planted;
  planted.input.append(before);
  planted.input.append(pattern.substr(0, hole));
  const auto start = planted.input.size();
  planted.input.append(credential);
  planted.input.append(pattern.substr(hole + 2));
  planted.input.append(after);
  // Characters right after it belong to the same credential.
  auto end = start + credential.size();
  while (end < planted.input.size() && isCredentialChar(planted.input[end])) ++end;
  planted.credential = planted.input.substr(start, end - start);

  if (planted.credential.size() < 6) return std::nullopt;
  for (char c : credential)
    if (!isCredentialChar(c)) return std::nullopt;
  for (std::string_view written : {"REDACTED_TOKEN", "REDACTED_JWT"})
    if (written.find(planted.credential) != std::string_view::npos) return std::nullopt;
  // A word that ends in a key's name is that key when a separator follows
  // it, and its value is what goes; so is a word ending in the scheme word
  // "Bearer" when a blank follows it.
  std::string lower = planted.credential;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view key :
       {"token", "apikey", "api_key", "api-key", "client_secret", "password", "authorization"})
    if (lower.ends_with(key)) return std::nullopt;
  // "+" is a blank in a query, so "bearer+" is the scheme word too.
  const auto scheme = lower.find_last_not_of('+');
  if (std::string_view(lower).substr(0, scheme + 1).ends_with("bearer")) return std::nullopt;
  if (occurrences(planted.input, planted.credential) != 1) return std::nullopt;
  return planted;
}

// The redacted line when it still holds the credential.
inline std::optional<std::string> leak(const Planted& planted) {
  std::string out = redactSensitiveLogContent(planted.input);
  if (out.find(planted.credential) == std::string::npos) return std::nullopt;
  return out;
}

}  // namespace quendix::test
