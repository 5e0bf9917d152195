#include "platform/system_info/UrlOpener.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "foundation/Text.h"

namespace quendix {

namespace {

// The host of an address "scheme://[userinfo@]host[:port][/...]".
std::string hostOf(std::string_view rest) {
  const auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? std::string()
                                           : asciiLowercased(authority.substr(0, close + 1));
  }
  return asciiLowercased(authority.substr(0, authority.find(':')));
}

bool isLoopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (host.rfind("127.", 0) != 0) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return c == '.' || std::isdigit(static_cast<unsigned char>(c));
  });
}

}  // namespace

bool UrlOpener::isOpenable(const std::string& url, bool allowLoopbackHttp) {
  // Control characters and spaces never belong in an address we hand on.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
    return false;
  }
  const std::string head = asciiLowercased(url.substr(0, 8));
  if (head.rfind("https://", 0) == 0) return !hostOf(std::string_view(url).substr(8)).empty();
  if (allowLoopbackHttp && head.rfind("http://", 0) == 0) {
    return isLoopback(hostOf(std::string_view(url).substr(7)));
  }
  return false;
}

}  // namespace quendix
