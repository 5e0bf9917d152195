#pragma once

#include <exception>
#include <optional>
#include <string>

namespace quendix {

// Base of every error the system throws. `errorDescription` is the
// user-facing text; `what()` returns the same text for logs.
//
// Components derive their own error types with their own texts:
//
//   class UploaderError : public Error {
//    public:
//     enum class Kind { noParts, partFailed };
//     ...
//   };
class Error : public std::exception {
 public:
  explicit Error(std::string description, std::optional<std::string> recovery = std::nullopt);

  virtual std::string errorDescription() const;
  virtual std::optional<std::string> recoverySuggestion() const;
  const char* what() const noexcept override;

 private:
  std::string description_;
  std::optional<std::string> recovery_;
};

// What a caught failure says: an Error's own description and recovery
// suggestion, `what()` of any other standard exception, "Unknown error" for
// anything else or for no failure at all.
struct ErrorText {
  std::string description;
  std::optional<std::string> recovery;
};
ErrorText errorText(const std::exception_ptr& error);

// The description alone, for log lines.
inline std::string localizedDescription(const std::exception_ptr& error) {
  return errorText(error).description;
}

// A copy of the failure when it is an `E` (or derived from it), nothing when
// it is another kind or no failure: for code that treats one kind apart.
template <typename E>
std::optional<E> errorOf(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quendix
