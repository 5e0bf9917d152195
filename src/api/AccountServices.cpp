#include "api/AccountServices.h"

namespace quendix {

namespace {

std::string describe(AccountServices::KeychainError::Kind kind, int status) {
  using K = AccountServices::KeychainError::Kind;
  switch (kind) {
    case K::itemNotFound:
      return "The credential is not stored.";
    case K::duplicateItem:
      return "The credential is stored twice.";
    case K::invalidItemFormat:
      return "The stored credential is not readable text.";
    case K::unexpectedStatus:
      return "The credential store failed (status " + std::to_string(status) +
             "). Unlock the keyring and try again.";
  }
  return "The credential store failed.";
}

}  // namespace

AccountServices::KeychainError::KeychainError(Kind kind, int status)
    : Error(describe(kind, status)), kind_(kind), status_(status) {}

}  // namespace quendix
