#include "foundation/Error.h"

namespace quendix {

Error::Error(std::string description, std::optional<std::string> recovery)
    : description_(std::move(description)), recovery_(std::move(recovery)) {}

std::string Error::errorDescription() const {
  return description_;
}

std::optional<std::string> Error::recoverySuggestion() const {
  return recovery_;
}

const char* Error::what() const noexcept {
  return description_.c_str();
}

ErrorText errorText(const std::exception_ptr& error) {
  if (!error) return {"Unknown error", std::nullopt};
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return {e.errorDescription(), e.recoverySuggestion()};
  } catch (const std::exception& e) {
    return {e.what(), std::nullopt};
  } catch (...) {
    return {"Unknown error", std::nullopt};
  }
}

}  // namespace quendix
