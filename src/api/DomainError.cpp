#include "api/DomainError.h"

namespace quendix {

DomainError::DomainError(std::string domain, int code, std::string description)
    : Error(std::move(description)), domain_(std::move(domain)), code_(code) {}

}  // namespace quendix
