#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/DomainError.h"
#include "api/HttpClientFailure.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/jobs/UploadFailure.h"

namespace quendix {
namespace {

std::exception_ptr wrapped(const APIError& error) {
  return std::make_exception_ptr(
      RecordingManagerError::apiError(std::make_exception_ptr(error)));
}

HttpClientFailure connectionLost() {
  return HttpClientFailure::fromTransport(HttpFailure::make(HttpFailure::Kind::connectionLost));
}

enum class Outcome { passing, refused, other };

Outcome classify(const std::exception_ptr& error) {
  if (isTransientUploadError(error)) return Outcome::passing;
  if (isRejectedUploadError(error)) return Outcome::refused;
  return Outcome::other;
}

struct ClassCase {
  const char* name;
  std::exception_ptr error;
  Outcome outcome;
  std::string message;
};

TEST(UploadFailure, ClassifiesEveryCaseAndWordsItsCard) {
  const auto network = std::make_shared<HttpClientFailure>(connectionLost());
  const std::string workspace(kWorkspaceRefusesRecordingsText);
  const std::string generic(kUploadFinishFailedText);
  const ClassCase cases[] = {
      {"network", std::make_exception_ptr(APIError::networkError(network)), Outcome::passing,
       generic},
      {"server", std::make_exception_ptr(APIError::serverError("Storage is busy right now")),
       Outcome::passing, "Storage is busy right now."},
      {"server answered 503",
       std::make_exception_ptr(
           APIError::serverError("503 Service Unavailable: Storage is busy").answeredWith(503)),
       Outcome::passing, "Storage is busy."},
      // The service was reached and does not know the recording: final.
      {"server answered 404",
       std::make_exception_ptr(APIError::serverError("Recording not found.").answeredWith(404)),
       Outcome::refused, "Recording not found."},
      {"rate limit", std::make_exception_ptr(APIError::rateLimitError("x")), Outcome::passing,
       generic},
      {"timeout", std::make_exception_ptr(APIError::timeout()), Outcome::passing, generic},
      {"authentication", std::make_exception_ptr(APIError::authenticationError("Token expired")),
       Outcome::other, generic},
      {"forbidden with prefix",
       std::make_exception_ptr(APIError::forbidden("HTTP 403: You left this workspace", "gone")),
       Outcome::refused, "You left this workspace."},
      {"forbidden without message", std::make_exception_ptr(APIError::forbidden("", std::nullopt)),
       Outcome::refused, workspace},
      {"validation takes first usable",
       std::make_exception_ptr(APIError::validationError({"short", "The title is too long"})),
       Outcome::refused, "The title is too long."},
      {"validation none usable", std::make_exception_ptr(APIError::validationError({})),
       Outcome::refused, generic},
      {"bad request", std::make_exception_ptr(APIError::badRequest("Recording is not open")),
       Outcome::refused, "Recording is not open."},
      {"custom", std::make_exception_ptr(APIError::custom("The upload was refused")),
       Outcome::other, "The upload was refused."},
      {"missing data", std::make_exception_ptr(APIError::missingData("No recording data here")),
       Outcome::other, generic},
      {"update required", std::make_exception_ptr(APIError::updateRequired("Please update now")),
       Outcome::other, generic},
      {"invalid response", std::make_exception_ptr(APIError::invalidResponse()), Outcome::other,
       generic},
      {"unknown", std::make_exception_ptr(APIError::unknownError()), Outcome::other, generic},
      // The recording manager's wrapping makes a passing error lasting, but
      // keeps the service's message and refusal.
      {"wrapped server", wrapped(APIError::serverError("Storage is busy right now")),
       Outcome::other, "Storage is busy right now."},
      {"wrapped server without message", wrapped(APIError::serverError("")), Outcome::other,
       generic},
      {"wrapped forbidden", wrapped(APIError::forbidden("", std::nullopt)), Outcome::refused,
       workspace},
      {"wrapped 404", wrapped(APIError::serverError("Resource not found").answeredWith(404)),
       Outcome::refused, "Resource not found."},
      {"url loading", std::make_exception_ptr(connectionLost()), Outcome::passing, generic},
      {"caused by url loading",
       std::make_exception_ptr(
           RecordingManagerError::recordingServiceError(std::make_exception_ptr(connectionLost()))),
       Outcome::passing, generic},
      {"serialization is not loading",
       std::make_exception_ptr(HttpClientFailure::serialization("not JSON")), Outcome::other,
       generic},
      {"other foundation error",
       std::make_exception_ptr(DomainError("com.quendix.api", -1, "Could not")), Outcome::other,
       generic},
      {"completion failure",
       std::make_exception_ptr(RecordingManagerError::recordingCompletionFailed("No local copy")),
       Outcome::other, generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify(c.error), c.outcome);
    EXPECT_EQ(uploadErrorMessage(c.error), c.message);
  }
}

TEST(UploadFailure, ApiErrorLooksInsideTheRecordingManagersWrapping) {
  EXPECT_EQ(apiError(wrapped(APIError::timeout())), APIError::timeout());
  EXPECT_EQ(apiError(std::make_exception_ptr(APIError::timeout())), APIError::timeout());
  EXPECT_FALSE(apiError(std::make_exception_ptr(connectionLost())));
  EXPECT_FALSE(apiError(nullptr));
}

struct MessageCase {
  std::string in;
  std::optional<std::string> out;
};

TEST(UploadFailure, PresentsOnlyMessagesThatReadLikeSentences) {
  const std::string len8 = "Abcdefgh";
  const std::string len200 = "A" + std::string(198, 'b') + ".";
  const MessageCase cases[] = {
      {"  Upload window closed \n", "Upload window closed."},
      {"HTTP 403: You left this workspace", "You left this workspace."},
      {"500 Internal Server Error: Storage unavailable", "Storage unavailable."},
      // A bare status without a word is not a prefix; the text stays whole.
      {"500: Storage unavailable", "500: Storage unavailable."},
      {"Abcdefg", std::nullopt},
      {len8, len8 + "."},
      {len200, len200},
      {len200 + "b", std::nullopt},
      // Characters, not bytes: eight accented letters are long enough.
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9."},
      {"Bad value {\"a\":1}", std::nullopt},
      {"<html>Gateway</html>", std::nullopt},
      {"NullPointerEXCEPTION at line 4", std::nullopt},
      {"SQL constraint failed", std::nullopt},
      {"sql constraint failed", "sql constraint failed."},
      {"HTTPS://example.com/upload", std::nullopt},
      {"http error while finishing", std::nullopt},
      {"Please wait...", "Please wait\u2026."},
      {"It's not allowed!", "It\u2019s not allowed!."},
      {"Is this your workspace?", "Is this your workspace?"},
      {"The upload was refused.", "The upload was refused."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(presentableServerMessage(c.in), c.out);
  }
}

}  // namespace
}  // namespace quendix
