#pragma once

#include <memory>
#include <string>

#include "foundation/Required.h"

namespace quendix {

class CredentialStore;
class SystemInfo;
class UrlOpener;
class UserDefaults;

// What the account's shared instances (the keychain, the session, the
// browser sign-in) take from the machine. The program installs it at
// start-up, before the first of them is made; making one before that is a
// wiring fault and throws std::logic_error. Tests build their own instances
// over fakes.
struct AccountMachine {
  Required<std::shared_ptr<CredentialStore>> credentials;
  Required<std::shared_ptr<SystemInfo>> systemInfo;
  Required<std::shared_ptr<UrlOpener>> urls;
  // The program's settings: the session's user, the workspace and the
  // recording agreement.
  Required<UserDefaults*> defaults;
  // The service's web pages the sign-in opens: the program's API
  // environment's, which is made after the session it signs in with.
  std::string webBase;

  static void install(AccountMachine machine);
  static AccountMachine installed();
};

}  // namespace quendix
