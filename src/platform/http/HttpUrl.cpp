#include "platform/http/HttpUrl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "foundation/Text.h"

namespace quendix {

namespace {

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::optional<HttpUrl> HttpUrl::parse(std::string_view text) {
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || !validScheme(text.substr(0, schemeEnd))) {
    return std::nullopt;
  }
  HttpUrl url;
  url.scheme = asciiLowercased(text.substr(0, schemeEnd));
  std::string_view rest = text.substr(schemeEnd + 3);

  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  std::string_view authority = rest;
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    url.path = std::string(rest.substr(slash));
  }
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    url.host = asciiLowercased(authority.substr(1, close - 1));
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else {
    const auto colon = authority.find(':');
    url.host = asciiLowercased(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (url.host.empty()) return std::nullopt;
  if (url.host.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  if (!portText.empty()) {
    int port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc{} || end != portText.data() + portText.size() || port <= 0 ||
        port > 65535) {
      return std::nullopt;
    }
    url.port = port;
  }
  return url;
}

std::string HttpUrl::forLog(std::string_view text) {
  const auto url = parse(text);
  if (!url) return "<invalid address>";
  std::string out = url->scheme + "://";
  out += url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host;
  if (url->port) out += ":" + std::to_string(*url->port);
  out += url->path;
  return out;
}

bool HttpUrl::isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr v4{};
  const std::string h(host);
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  return false;
}

}  // namespace quendix
