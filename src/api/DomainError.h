#pragma once

#include <string>

#include "foundation/Error.h"

namespace quendix {

// An error identified by a domain and a code, with a readable description:
// for failures the program makes up itself where no component error type
// fits ("com.quendix.api" -1 "Could not retrieve original request").
class DomainError : public Error {
 public:
  DomainError(std::string domain, int code, std::string description);

  const std::string& domain() const { return domain_; }
  int code() const { return code_; }

 private:
  std::string domain_;
  int code_;
};

}  // namespace quendix
