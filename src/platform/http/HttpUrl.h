#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendix {

// The pieces of an absolute http(s) address that the HTTP layer looks at.
// A deliberately small parser: scheme "://" [userinfo "@"] host [":" port]
// [path] ["?" query] ["#" fragment]; IPv6 hosts in brackets.
struct HttpUrl {
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets
  std::optional<int> port;
  std::string path;  // "" when absent
  std::optional<std::string> query;

  // nullopt when `text` is not an absolute address with a host.
  static std::optional<HttpUrl> parse(std::string_view text);

  // The address without user information, query and fragment: what log
  // lines and error texts may show. A presigned storage address keeps its
  // signature in the query, so the signature never reaches a log.
  // Text that does not parse comes back as "<invalid address>".
  static std::string forLog(std::string_view text);

  // "localhost", 127.0.0.0/8 and ::1.
  static bool isLoopbackHost(std::string_view host);
};

}  // namespace quendix
