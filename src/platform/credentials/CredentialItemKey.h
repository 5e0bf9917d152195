#pragma once

#include <string>

namespace quendix {

// What names one stored credential: the program that owns it (`service`)
// and the credential's name within it (`account`). At most one item exists
// per key.
struct CredentialItemKey {
  std::string service;
  std::string account;

  bool operator==(const CredentialItemKey&) const = default;
  auto operator<=>(const CredentialItemKey&) const = default;
};

}  // namespace quendix
