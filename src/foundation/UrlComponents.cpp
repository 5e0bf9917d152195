#include "foundation/UrlComponents.h"

#include <cctype>

namespace quendix {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

UrlComponents UrlComponents::parse(std::string_view url) {
  UrlComponents parts;
  std::string_view rest = url;

  const auto colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(rest[0]))) {
    bool valid = true;
    for (char c : rest.substr(0, colon)) valid = valid && isSchemeChar(c);
    if (valid) {
      parts.scheme = std::string(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
  }
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);

  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
      authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
      authority = authority.substr(0, authority.find(']') + 1);
    } else if (const auto port = authority.find(':'); port != std::string_view::npos) {
      authority = authority.substr(0, port);
    }
    if (!authority.empty()) parts.host = std::string(authority);
  }

  const auto question = rest.find('?');
  if (question == std::string_view::npos) return parts;
  std::string_view query = rest.substr(question + 1);
  std::vector<QueryItem> items;
  while (true) {
    const auto amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    const auto equals = item.find('=');
    auto name = percentDecode(item.substr(0, equals));
    if (!name) return parts;
    std::optional<std::string> value;
    if (equals != std::string_view::npos) {
      value = percentDecode(item.substr(equals + 1));
      if (!value) return parts;
    }
    items.push_back({std::move(*name), std::move(value)});
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  parts.queryItems = std::move(items);
  return parts;
}

}  // namespace quendix
