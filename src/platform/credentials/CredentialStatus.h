#pragma once

#include <cstdint>
#include <string>

namespace quendix {

// The answer of one credential-store operation. The values are 32-bit
// statuses that log lines print in decimal; the first four keep the numbers
// callers already know from the keychain vocabulary, so "status: -25300"
// means the same thing in every log.
enum class CredentialStatus : std::int32_t {
  success = 0,
  // An item with the same service and account already exists (add only).
  duplicateItem = -25299,
  // No item matches.
  itemNotFound = -25300,
  // The item (or its collection) is locked and reaching it would need the
  // user to unlock it; the store never prompts, it answers this instead.
  interactionNotAllowed = -25308,
  // No credential store can be reached at all (no Secret Service on the
  // session bus, no session bus). Nothing was read or written.
  storeUnavailable = -25291,
  // The store answered with an error of its own.
  storeFailure = -2070,
};

// The status as its decimal number, for log lines.
inline std::string statusNumber(CredentialStatus status) {
  return std::to_string(static_cast<std::int32_t>(status));
}

}  // namespace quendix
