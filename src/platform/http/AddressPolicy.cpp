#include "platform/http/AddressPolicy.h"

#ifndef QUENDIX_DEVELOPER_BUILD
#define QUENDIX_DEVELOPER_BUILD 0
#endif

namespace quendix {

AddressPolicy AddressPolicy::ofThisBuild() {
  return AddressPolicy{.allowsLoopbackHttp = QUENDIX_DEVELOPER_BUILD != 0};
}

bool AddressPolicy::allows(const HttpUrl& url) const {
  if (url.scheme == "https") return true;
  return allowsLoopbackHttp && url.scheme == "http" && HttpUrl::isLoopbackHost(url.host);
}

bool AddressPolicy::allows(std::string_view address) const {
  const auto url = HttpUrl::parse(address);
  return url && allows(*url);
}

}  // namespace quendix
