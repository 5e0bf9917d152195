#include "foundation/Error.h"

namespace quendix {

Error::Error(std::string description, std::optional<std::string> recovery)
    : description_(std::move(description)), recovery_(std::move(recovery)) {}

std::string Error::errorDescription() const { return description_; }

std::optional<std::string> Error::recoverySuggestion() const { return recovery_; }

const char* Error::what() const noexcept { return description_.c_str(); }

}  // namespace quendix
