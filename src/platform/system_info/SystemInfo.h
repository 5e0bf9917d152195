#pragma once

#include <memory>
#include <optional>
#include <string>

namespace quendix {

// What the program tells the service about the machine it runs on: who is
// logged in and what the computer is. Used to name the device of a browser
// sign-in and of every token refresh.
//
// Thread-safe; every call reads the system afresh (both are cheap).
class SystemInfo {
 public:
  virtual ~SystemInfo() = default;

  // The logged-in user's full name; the login name when the system has no
  // full name for the user; empty when neither can be read.
  virtual std::string fullUserName() const = 0;
  // The machine's model identifier as the firmware reports it, raw bytes
  // (not necessarily UTF-8, possibly holding a NUL); nothing when the
  // system does not report one.
  virtual std::optional<std::string> machineModel() const = 0;
};

}  // namespace quendix
