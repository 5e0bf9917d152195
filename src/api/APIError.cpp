#include "api/APIError.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "logging/LogRedaction.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

// How much of an undecodable body the log line shows, in user-perceived
// characters: enough to recognise an HTML error page or a truncated JSON
// object, short enough to keep the log readable.
constexpr int32_t kDecodingPreviewCharacters = 200;

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string describe(const std::shared_ptr<const Error>& error) {
  return error ? error->errorDescription() : std::string("Unknown error");
}

std::string describeQuietly(const std::shared_ptr<const Error>& error) {
  return error ? std::string(error->what()) : std::string("Unknown error");
}

// The first 200 grapheme clusters of `data`, then "..." when there is more.
std::string preview(const std::optional<std::string>& data) {
  if (!data) return "No data received";
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(*data);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::string out;
  if (U_FAILURE(status) || !characters) {
    // Without ICU's break rules, fall back to code points.
    text.tempSubString(0, kDecodingPreviewCharacters).toUTF8String(out);
    if (text.countChar32() > kDecodingPreviewCharacters) out += "...";
    return out;
  }
  characters->setText(text);
  int32_t end = characters->first();
  int32_t count = 0;
  while (count < kDecodingPreviewCharacters) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
    ++count;
  }
  text.tempSubString(0, end).toUTF8String(out);
  if (characters->next() != icu::BreakIterator::DONE) out += "...";
  return out;
}

}  // namespace

APIError::APIError(Kind kind, std::string message, std::vector<std::string> messages,
                   std::optional<std::string> code, std::shared_ptr<const Error> underlying,
                   std::optional<std::string> data)
    : Error(text(kind, message, messages, underlying)),
      kind_(kind),
      message_(std::move(message)),
      messages_(std::move(messages)),
      code_(std::move(code)),
      underlying_(std::move(underlying)),
      data_(std::move(data)) {}

APIError APIError::networkError(std::shared_ptr<const Error> error) {
  return APIError(Kind::networkError, {}, {}, std::nullopt, std::move(error));
}
APIError APIError::authenticationError(std::string message) {
  return APIError(Kind::authenticationError, std::move(message));
}
APIError APIError::forbidden(std::string message, std::optional<std::string> code) {
  return APIError(Kind::forbidden, std::move(message), {}, std::move(code));
}
APIError APIError::serverError(std::string message) {
  return APIError(Kind::serverError, std::move(message));
}
APIError APIError::missingData(std::string message) {
  return APIError(Kind::missingData, std::move(message));
}
APIError APIError::decodingError(std::shared_ptr<const Error> error,
                                 std::optional<std::string> data) {
  return APIError(Kind::decodingError, {}, {}, std::nullopt, std::move(error), std::move(data));
}
APIError APIError::rateLimitError(std::string message) {
  return APIError(Kind::rateLimitError, std::move(message));
}
APIError APIError::validationError(std::vector<std::string> messages) {
  return APIError(Kind::validationError, {}, std::move(messages));
}
APIError APIError::badRequest(std::string message) {
  return APIError(Kind::badRequest, std::move(message));
}
APIError APIError::updateRequired(std::string message) {
  return APIError(Kind::updateRequired, std::move(message));
}
APIError APIError::custom(std::string message) {
  return APIError(Kind::custom, std::move(message));
}
APIError APIError::invalidResponse() {
  return APIError(Kind::invalidResponse, {});
}
APIError APIError::unknownError() {
  return APIError(Kind::unknownError, {});
}
APIError APIError::timeout() {
  return APIError(Kind::timeout, {});
}

std::string APIError::text(Kind kind, const std::string& message,
                           const std::vector<std::string>& messages,
                           const std::shared_ptr<const Error>& underlying) {
  switch (kind) {
    case Kind::networkError:
      return describeQuietly(underlying);
    case Kind::decodingError:
      return "The server sent a response Quendix couldn\u2019t read (" +
             describeQuietly(underlying) + ").";
    case Kind::validationError:
      return joined(messages, "\n");
    case Kind::invalidResponse:
      return "The server sent a response Quendix couldn\u2019t read.";
    case Kind::unknownError:
      return "Something went wrong.";
    case Kind::timeout:
      return "The server took too long to answer.";
    default:
      return message;
  }
}

std::string APIError::errorDescription() const {
  switch (kind_) {
    case Kind::networkError: {
      const std::string description = describe(underlying_);
      Logger::error("Network error: " + description);
      return description;
    }
    case Kind::authenticationError:
      Logger::error("Authentication error: " + message_);
      return message_;
    case Kind::forbidden:
      Logger::error("Forbidden (" + code_.value_or("no code") + "): " + message_);
      return message_;
    case Kind::serverError:
      Logger::error("Server error: " + message_);
      return message_;
    case Kind::missingData:
      Logger::error("Missing data: " + message_);
      return message_;
    case Kind::decodingError: {
      const std::string description = describe(underlying_);
      // The body may be a token refresh answer: only its redacted form may
      // reach the log, and it is cut after redaction so that a cut through a
      // token cannot leave its head in clear.
      const std::optional<std::string> redacted =
          data_ ? std::optional<std::string>(redactSensitiveLogContent(*data_)) : std::nullopt;
      Logger::error("Decoding error: " + description + "\nReceived data: " + preview(redacted));
      return "The server sent a response Quendix couldn\u2019t read (" + description + ").";
    }
    case Kind::rateLimitError:
      Logger::error("Rate limit exceeded: " + message_);
      return message_;
    case Kind::validationError:
      Logger::error("Validation error: " + joined(messages_, "; "));
      return joined(messages_, "\n");
    case Kind::badRequest:
      Logger::error("Bad request: " + message_);
      return message_;
    case Kind::updateRequired:
      Logger::warning("Update required: " + message_);
      return message_;
    case Kind::custom:
      Logger::error("Custom error: " + message_);
      return message_;
    case Kind::invalidResponse:
      return "The server sent a response Quendix couldn\u2019t read.";
    case Kind::unknownError:
      Logger::error("Unknown error occurred.");
      return "Something went wrong.";
    case Kind::timeout:
      return "The server took too long to answer.";
  }
  return message_;
}

std::optional<std::string> APIError::recoverySuggestion() const {
  static constexpr const char* kTryAgain =
      "Please try again. If the problem persists, contact support.";
  static constexpr const char* kCheckInput = "Please check your input and try again.";
  switch (kind_) {
    case Kind::networkError:
      return "Please check your internet connection and try again.";
    case Kind::authenticationError:
      return "Please sign in again.";
    case Kind::forbidden:
      return "Choose a workspace you can record in, or ask a workspace admin for access.";
    case Kind::serverError:
      return "Please try again later. If the problem persists, contact support.";
    case Kind::missingData:
      return "Please ensure all required information is provided and try again.";
    case Kind::rateLimitError:
      return "Please wait a moment and try again.";
    case Kind::validationError:
    case Kind::badRequest:
      return kCheckInput;
    case Kind::updateRequired:
      return "Quendix is installing the latest version.";
    case Kind::timeout:
      return "Upload timed out due to slow internet connection. Please try again with a faster or "
             "more stable connection, or consider reducing the recording length.";
    case Kind::decodingError:
    case Kind::custom:
    case Kind::invalidResponse:
    case Kind::unknownError:
      return kTryAgain;
  }
  return kTryAgain;
}

const char* APIError::kindName(Kind kind) {
  switch (kind) {
    case Kind::networkError:
      return "networkError";
    case Kind::authenticationError:
      return "authenticationError";
    case Kind::forbidden:
      return "forbidden";
    case Kind::serverError:
      return "serverError";
    case Kind::missingData:
      return "missingData";
    case Kind::decodingError:
      return "decodingError";
    case Kind::rateLimitError:
      return "rateLimitError";
    case Kind::validationError:
      return "validationError";
    case Kind::badRequest:
      return "badRequest";
    case Kind::updateRequired:
      return "updateRequired";
    case Kind::custom:
      return "custom";
    case Kind::invalidResponse:
      return "invalidResponse";
    case Kind::unknownError:
      return "unknownError";
    case Kind::timeout:
      return "timeout";
  }
  return "unknownError";
}

std::string APIError::debugDescription() const {
  const std::string name = kindName(kind_);
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  switch (kind_) {
    case Kind::networkError:
      return name + "(error: " + describeQuietly(underlying_) + ")";
    case Kind::decodingError:
      // The body stays out: it may hold tokens.
      return name + "(error: " + describeQuietly(underlying_) +
             ", data: " + (data_ ? std::to_string(data_->size()) + " bytes" : "nil") + ")";
    case Kind::forbidden:
      return name + "(message: " + quoted(message_) +
             ", code: " + (code_ ? quoted(*code_) : std::string("nil")) + ")";
    case Kind::validationError: {
      std::string list;
      for (std::size_t i = 0; i < messages_.size(); ++i) {
        list += (i ? ", " : "") + quoted(messages_[i]);
      }
      return name + "(messages: [" + list + "])";
    }
    case Kind::invalidResponse:
    case Kind::unknownError:
    case Kind::timeout:
      return name;
    default:
      return name + "(message: " + quoted(message_) + ")";
  }
}

APIError APIError::answeredWith(int status) const {
  APIError answered = *this;
  answered.httpStatus_ = status;
  return answered;
}

bool APIError::isRetryable() const {
  return kind_ == Kind::networkError || kind_ == Kind::serverError || kind_ == Kind::timeout;
}

bool APIError::operator==(const APIError& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::networkError:
      return describeQuietly(underlying_) == describeQuietly(other.underlying_);
    case Kind::decodingError:
      return describeQuietly(underlying_) == describeQuietly(other.underlying_) &&
             data_ == other.data_;
    case Kind::forbidden:
      return message_ == other.message_ && code_ == other.code_;
    case Kind::validationError:
      return messages_ == other.messages_;
    case Kind::invalidResponse:
    case Kind::unknownError:
    case Kind::timeout:
      return true;
    default:
      return message_ == other.message_;
  }
}

}  // namespace quendix
