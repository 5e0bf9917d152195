#include "platform/system_info/UrlOpener.h"

#include <algorithm>

#include "platform/http/AddressPolicy.h"

namespace quendix {

bool UrlOpener::isOpenable(const std::string& url, bool allowLoopbackHttp) {
  // Control characters and spaces never belong in an address we hand on.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
    return false;
  }
  return AddressPolicy{.allowsLoopbackHttp = allowLoopbackHttp}.allows(url);
}

}  // namespace quendix
