#include "upload/jobs/UploadFailure.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>

#include "api/HttpClientFailure.h"
#include "recording_session/RecordingManagerError.h"

namespace quendix {

namespace {

// A message is shown only when it reads like a sentence: shorter ones are
// codes ("E42"), longer ones dumps.
constexpr std::int32_t kMinimumMessageCharacters = 8;
constexpr std::int32_t kMaximumMessageCharacters = 200;

template <typename T>
const T* errorAs(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const T& typed) {
    return &typed;  // the exception object lives as long as `error`
  } catch (...) {
    return nullptr;
  }
}

bool isUrlLoadingError(const std::exception_ptr& error) {
  const auto* failure = errorAs<HttpClientFailure>(error);
  return failure && failure->underlying().has_value();
}

// The service answered that what the upload names does not exist.
bool isNotFoundAnswer(const APIError& error) {
  return error.kind() == APIError::Kind::serverError && error.httpStatus() == 404;
}

std::int32_t characterCount(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text.countChar32();
  characters->setText(text);
  std::int32_t count = 0;
  characters->first();
  while (characters->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string lowercaseAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string trimmed(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.trim();
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<APIError> apiError(const std::exception_ptr& error) {
  if (const auto* api = errorAs<APIError>(error)) return *api;
  if (const auto* wrapped = errorAs<RecordingManagerError>(error)) {
    if (wrapped->kind() == RecordingManagerError::Kind::apiError) {
      if (const auto* inner = errorAs<APIError>(wrapped->underlyingError())) return *inner;
    }
  }
  return std::nullopt;
}

bool isTransientUploadError(const std::exception_ptr& error) {
  if (const auto* api = errorAs<APIError>(error)) {
    if (isNotFoundAnswer(*api)) return false;
    switch (api->kind()) {
      case APIError::Kind::networkError:
      case APIError::Kind::serverError:
      case APIError::Kind::rateLimitError:
      case APIError::Kind::timeout:
        return true;
      default:
        return false;
    }
  }
  if (isUrlLoadingError(error)) return true;
  if (const auto* wrapped = errorAs<RecordingManagerError>(error)) {
    return isUrlLoadingError(wrapped->underlyingError());
  }
  return false;
}

bool isRejectedUploadError(const std::exception_ptr& error) {
  const auto api = apiError(error);
  if (!api) return false;
  return api->kind() == APIError::Kind::forbidden ||
         api->kind() == APIError::Kind::validationError ||
         api->kind() == APIError::Kind::badRequest || isNotFoundAnswer(*api);
}

std::optional<std::string> uploadServerMessage(const std::exception_ptr& error) {
  const auto api = apiError(error);
  if (!api) return std::nullopt;
  switch (api->kind()) {
    case APIError::Kind::forbidden:
    case APIError::Kind::serverError:
    case APIError::Kind::rateLimitError:
    case APIError::Kind::badRequest:
    case APIError::Kind::custom:
      return presentableServerMessage(api->message());
    case APIError::Kind::validationError:
      for (const auto& message : api->messages()) {
        if (auto sentence = presentableServerMessage(message)) return sentence;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string uploadErrorMessage(const std::exception_ptr& error) {
  if (auto message = uploadServerMessage(error)) return *message;
  const auto api = apiError(error);
  if (api && api->kind() == APIError::Kind::forbidden) {
    return std::string(kWorkspaceRefusesRecordingsText);
  }
  return std::string(kUploadFinishFailedText);
}

std::optional<std::string> presentableServerMessage(std::string_view message) {
  static const std::regex statusPrefix("^(HTTP [0-9]{3}|[0-9]{3}( [A-Za-z]+)+): ");
  std::string text = trimmed(std::string(message));
  std::smatch match;
  if (std::regex_search(text, match, statusPrefix)) {
    text = trimmed(text.substr(static_cast<std::size_t>(match.length(0))));
  }
  const std::int32_t characters = characterCount(icu::UnicodeString::fromUTF8(text));
  if (characters < kMinimumMessageCharacters || characters > kMaximumMessageCharacters) {
    return std::nullopt;
  }
  const std::string lower = lowercaseAscii(text);
  if (text.find_first_of("{<") != std::string::npos ||
      lower.find("exception") != std::string::npos || text.find("SQL") != std::string::npos ||
      lower.starts_with("http")) {
    return std::nullopt;
  }
  replaceAll(text, "'", "\u2019");
  replaceAll(text, "...", "\u2026");
  if (!text.ends_with('.') && !text.ends_with('?')) text += '.';
  return text;
}

}  // namespace quendix
