#pragma once

#include <string>

#include "foundation/Error.h"

namespace quendix {

// The update framework's errors: a domain, a code and the text shown to the
// user. Callers tell "nothing to do" apart from real failures by code.
inline constexpr const char* kUpdateErrorDomain = "com.quendix.updates";

enum UpdateErrorCode : int {
  kUpdateErrorNoUpdate = 1001,
  kUpdateErrorFeed = 2001,
  kUpdateErrorSignature = 3001,
  kUpdateErrorDownload = 3002,
  kUpdateErrorUnpack = 3003,
  kUpdateErrorInstall = 4005,
  kUpdateErrorNotInstallable = 4006,
  kUpdateErrorInstallCancelled = 4007,
};

class UpdateError : public Error {
 public:
  UpdateError(int code, std::string description, std::string domain = kUpdateErrorDomain)
      : Error(std::move(description)), domain_(std::move(domain)), code_(code) {}

  const std::string& domain() const { return domain_; }
  int code() const { return code_; }

 private:
  std::string domain_;
  int code_;
};

}  // namespace quendix
