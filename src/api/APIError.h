#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"

namespace quendix {

// The one error of every service call: whatever goes wrong between a
// request and its decoded answer reaches the caller as one of these cases.
//
//   APIError::forbidden("Not in this workspace", "not_member")
//   APIError::timeout()
//
// `errorDescription` is the main user-facing text and writes one log line
// each time it is read (most cases; `invalidResponse` and `timeout` log
// nothing), so every place that shows or logs the error through it is
// traced. `what()` gives the same text without logging. The log line of a
// decoding error previews the body only after redaction: a token refresh
// answer that failed to decode carries fresh tokens.
//
// A value type; the errors inside `networkError` and `decodingError` are
// shared. Thread-safe to read.
class APIError : public Error {
 public:
  enum class Kind {
    networkError,
    authenticationError,
    forbidden,
    serverError,
    missingData,
    decodingError,
    rateLimitError,
    validationError,
    badRequest,
    updateRequired,
    custom,
    invalidResponse,
    unknownError,
    timeout,
  };

  static APIError networkError(std::shared_ptr<const Error> error);
  static APIError authenticationError(std::string message);
  static APIError forbidden(std::string message, std::optional<std::string> code);
  static APIError serverError(std::string message);
  static APIError missingData(std::string message);
  static APIError decodingError(std::shared_ptr<const Error> error,
                                std::optional<std::string> data);
  static APIError rateLimitError(std::string message);
  static APIError validationError(std::vector<std::string> messages);
  static APIError badRequest(std::string message);
  static APIError updateRequired(std::string message);
  static APIError custom(std::string message);
  static APIError invalidResponse();
  static APIError unknownError();
  static APIError timeout();

  Kind kind() const { return kind_; }
  // The message of the cases that carry one (empty otherwise).
  const std::string& message() const { return message_; }
  // validationError's messages.
  const std::vector<std::string>& messages() const { return messages_; }
  // forbidden's machine-readable reason.
  const std::optional<std::string>& code() const { return code_; }
  // The error inside networkError and decodingError.
  const std::shared_ptr<const Error>& underlyingError() const { return underlying_; }
  // decodingError's body text.
  const std::optional<std::string>& data() const { return data_; }
  // The status of the service's answer the error was made of, when it was
  // made of one. It tells a final answer (404: no such recording) from a
  // passing one (503) within the same case; equality leaves it out.
  const std::optional<int>& httpStatus() const { return httpStatus_; }
  // This error, answered with `status`.
  APIError answeredWith(int status) const;

  // Writes the case's log line (see above), then returns the text.
  std::string errorDescription() const override;
  std::optional<std::string> recoverySuggestion() const override;

  // The case name with its values, for log lines: `serverError(message:
  // "Resource not found")`. Never logs.
  std::string debugDescription() const;
  static const char* kindName(Kind kind);

  // True for networkError, serverError and timeout: the failures a retry
  // may cure.
  bool isRetryable() const;

  bool operator==(const APIError& other) const;

 private:
  APIError(Kind kind, std::string message, std::vector<std::string> messages = {},
           std::optional<std::string> code = std::nullopt,
           std::shared_ptr<const Error> underlying = nullptr,
           std::optional<std::string> data = std::nullopt);
  static std::string text(Kind kind, const std::string& message,
                          const std::vector<std::string>& messages,
                          const std::shared_ptr<const Error>& underlying);

  Kind kind_;
  std::string message_;
  std::vector<std::string> messages_;
  std::optional<std::string> code_;
  std::shared_ptr<const Error> underlying_;
  std::optional<std::string> data_;
  std::optional<int> httpStatus_;
};

}  // namespace quendix
