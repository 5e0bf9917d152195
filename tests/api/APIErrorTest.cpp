#include <gtest/gtest.h>

#include "api/APIError.h"
#include "api/APITestEnvironment.h"
#include "api/DomainError.h"
#include "api/HttpClientFailure.h"

namespace quendix {
namespace {

using test::APITestEnvironment;

class APIErrorTest : public APITestEnvironment {};

std::shared_ptr<const Error> clientFailure(const std::string& text) {
  return std::make_shared<HttpClientFailure>(HttpClientFailure::Category::other, text);
}

// Each case: the text shown, the log line written (level and message; an
// empty level means no line), and the recovery suggestion.
struct DescriptionCase {
  const char* name;
  APIError error;
  std::string shown;
  std::string level;
  std::string logged;
  std::string suggestion;
};

TEST_F(APIErrorTest, EachCaseShowsItsTextLogsItsLineAndSuggestsARecovery) {
  const std::string tryAgain = "Please try again. If the problem persists, contact support.";
  const std::string checkInput = "Please check your input and try again.";
  const DescriptionCase cases[] = {
      {"network", APIError::networkError(clientFailure("The line went dead.")),
       "The line went dead.", "\u274C ERROR", "Network error: The line went dead.",
       "Please check your internet connection and try again."},
      {"authentication", APIError::authenticationError("Signed out"), "Signed out", "\u274C ERROR",
       "Authentication error: Signed out", "Please sign in again."},
      {"forbidden without code", APIError::forbidden("No access", std::nullopt), "No access",
       "\u274C ERROR", "Forbidden (no code): No access",
       "Choose a workspace you can record in, or ask a workspace admin for access."},
      {"forbidden with code", APIError::forbidden("No access", "not_member"), "No access",
       "\u274C ERROR", "Forbidden (not_member): No access",
       "Choose a workspace you can record in, or ask a workspace admin for access."},
      {"server", APIError::serverError("Resource not found"), "Resource not found", "\u274C ERROR",
       "Server error: Resource not found",
       "Please try again later. If the problem persists, contact support."},
      {"missing data", APIError::missingData("No id"), "No id", "\u274C ERROR",
       "Missing data: No id", "Please ensure all required information is provided and try again."},
      {"rate limit", APIError::rateLimitError("Slow down"), "Slow down", "\u274C ERROR",
       "Rate limit exceeded: Slow down", "Please wait a moment and try again."},
      {"validation", APIError::validationError({"Name is taken", "Too short"}),
       "Name is taken\nToo short", "\u274C ERROR", "Validation error: Name is taken; Too short",
       checkInput},
      {"bad request", APIError::badRequest("Bad request"), "Bad request", "\u274C ERROR",
       "Bad request: Bad request", checkInput},
      {"update required", APIError::updateRequired("Update now"), "Update now",
       "\u26A0\uFE0F WARNING", "Update required: Update now",
       "Quendix is installing the latest version."},
      {"custom", APIError::custom("Invalid upload URL"), "Invalid upload URL", "\u274C ERROR",
       "Custom error: Invalid upload URL", tryAgain},
      {"invalid response", APIError::invalidResponse(),
       "The server sent a response Quendix couldn\u2019t read.", "", "", tryAgain},
      {"unknown", APIError::unknownError(), "Something went wrong.", "\u274C ERROR",
       "Unknown error occurred.", tryAgain},
      {"timeout", APIError::timeout(), "The server took too long to answer.", "", "",
       "Upload timed out due to slow internet connection. Please try again with a faster or "
       "more stable connection, or consider reducing the recording length."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = log().size();
    EXPECT_EQ(c.error.errorDescription(), c.shown);
    EXPECT_EQ(c.error.recoverySuggestion(), c.suggestion);
    const std::string written = log().substr(before);
    if (c.level.empty()) {
      EXPECT_EQ(written, "");
    } else {
      EXPECT_EQ(written.rfind(c.level + " [", 0), 0u) << written;
      EXPECT_NE(written.find("] - " + c.logged + "\n"), std::string::npos) << written;
    }
    // what() gives the same text without a log line.
    const std::size_t quiet = log().size();
    EXPECT_EQ(std::string(c.error.what()), c.shown);
    EXPECT_EQ(log().size(), quiet);
  }
}

TEST_F(APIErrorTest, ReadingTheDescriptionTwiceLogsTwice) {
  const auto error = APIError::serverError("boom");
  error.errorDescription();
  error.errorDescription();
  EXPECT_EQ(logLines("Server error: boom").size(), 2u);
}

TEST_F(APIErrorTest, DecodingErrorShowsTheCauseNeverTheBodyAndPreviewsTwoHundredCharacters) {
  const auto cause = clientFailure("not JSON");
  struct PreviewCase {
    std::optional<std::string> data;
    std::string expected;
  };
  const std::string accented = "e\u0301";  // one user-perceived character, two code points
  std::string twoHundredAccented;
  for (int i = 0; i < 200; ++i) twoHundredAccented += accented;
  const PreviewCase cases[] = {
      {std::string(250, 'x'), std::string(200, 'x') + "..."},
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::nullopt, "No data received"},
      {twoHundredAccented, twoHundredAccented},
      {twoHundredAccented + "z", twoHundredAccented + "..."},
  };
  for (const auto& c : cases) {
    const auto error = APIError::decodingError(cause, c.data);
    const std::size_t before = log().size();
    EXPECT_EQ(error.errorDescription(),
              "The server sent a response Quendix couldn\u2019t read (not JSON).");
    EXPECT_NE(
        log().substr(before).find("Decoding error: not JSON\nReceived data: " + c.expected + "\n"),
        std::string::npos);
  }
}

TEST_F(APIErrorTest, DecodingErrorLogsTheBodyOnlyRedacted) {
  // A token refresh answer that failed to decode carries fresh tokens.
  const std::string body =
      R"({"success":true,"data":{"token":"a1b2c3-access","refresh_token":"r9-refresh"}})";
  APIError::decodingError(clientFailure("missing user_id"), body).errorDescription();
  EXPECT_EQ(log().find("a1b2c3-access"), std::string::npos);
  EXPECT_EQ(log().find("r9-refresh"), std::string::npos);
  EXPECT_NE(log().find("[REDACTED]"), std::string::npos);
  // Nor does the form the pipeline logs on failures carry it.
  EXPECT_EQ(APIError::decodingError(clientFailure("x"), body).debugDescription().find("access"),
            std::string::npos);

  // A cut through the token must not leave its head behind: redaction comes
  // first, then the preview's cut.
  const std::string longBody = std::string(170, ' ') + R"({"token":"s3cr3tvalue-s3cr3tvalue"})";
  APIError::decodingError(clientFailure("long"), longBody).errorDescription();
  EXPECT_EQ(log().find("s3cr3t"), std::string::npos);
}

TEST_F(APIErrorTest, EqualityComparesCaseAndValuesAsDescribed) {
  const auto a = std::make_shared<DomainError>("one", 1, "Same words");
  const auto b =
      std::make_shared<HttpClientFailure>(HttpClientFailure::Category::other, "Same words");
  EXPECT_EQ(APIError::networkError(a), APIError::networkError(b));
  EXPECT_NE(APIError::networkError(a), APIError::networkError(clientFailure("Other words")));
  EXPECT_NE(APIError::forbidden("m", "code"), APIError::forbidden("m", std::nullopt));
  EXPECT_EQ(APIError::forbidden("m", std::nullopt), APIError::forbidden("m", std::nullopt));
  EXPECT_NE(APIError::decodingError(a, "x"), APIError::decodingError(a, std::nullopt));
  EXPECT_EQ(APIError::decodingError(a, "x"), APIError::decodingError(b, "x"));
  EXPECT_NE(APIError::validationError({"a", "b"}), APIError::validationError({"b", "a"}));
  EXPECT_EQ(APIError::timeout(), APIError::timeout());
  EXPECT_NE(APIError::serverError("m"), APIError::badRequest("m"));
  EXPECT_EQ(log(), "");  // comparing never logs
}

TEST_F(APIErrorTest, OnlyNetworkServerAndTimeoutErrorsAreRetryable) {
  const std::pair<APIError, bool> cases[] = {
      {APIError::networkError(clientFailure("x")), true},
      {APIError::serverError("x"), true},
      {APIError::timeout(), true},
      {APIError::authenticationError("x"), false},
      {APIError::forbidden("x", std::nullopt), false},
      {APIError::missingData("x"), false},
      {APIError::decodingError(clientFailure("x"), std::nullopt), false},
      {APIError::rateLimitError("x"), false},
      {APIError::validationError({"x"}), false},
      {APIError::badRequest("x"), false},
      {APIError::updateRequired("x"), false},
      {APIError::custom("x"), false},
      {APIError::invalidResponse(), false},
      {APIError::unknownError(), false},
  };
  for (const auto& [error, retryable] : cases) {
    EXPECT_EQ(error.isRetryable(), retryable) << error.debugDescription();
  }
}

}  // namespace
}  // namespace quendix
