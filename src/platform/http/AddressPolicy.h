#pragma once

#include <string_view>

#include "platform/http/HttpUrl.h"

namespace quendix {

// The one rule for every address the program sends to or opens: https, or
// plain http to a loopback host ("localhost", 127.0.0.0/8, ::1) where
// loopback http is allowed, which only a developer build does (it talks to
// the local service). Anything else, text that is not an absolute address
// included, is refused.
//
//   if (!AddressPolicy::ofThisBuild().allows(url)) return refused;
struct AddressPolicy {
  bool allowsLoopbackHttp = false;

  // Loopback http exactly in a developer build.
  static AddressPolicy ofThisBuild();

  bool allows(const HttpUrl& url) const;
  bool allows(std::string_view address) const;
};

}  // namespace quendix
