#include <gtest/gtest.h>

#include "api/BaseAPIService.h"
#include "api/DomainError.h"

namespace quendix {
namespace {

TEST(ServerMessage, ReadsTheServersMessageFromEveryKindOfBody) {
  struct Case {
    const char* name;
    std::optional<std::string> body;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no body", std::nullopt, std::nullopt},
      {"empty body", std::string(), std::nullopt},
      {"message trimmed", R"({"message":"  Workspace full \n"})", "Workspace full"},
      {"only white space", R"({"message":" \n\t "})", std::nullopt},
      {"error without message", R"({"error":"quota"})", std::nullopt},
      {"error object and message: the generic read, untrimmed",
       R"({"error":{"code":7},"message":" Spaced "})", " Spaced "},
      {"extra members", R"({"message":"Nope","code":12,"request_id":"r-1"})", "Nope"},
      {"message not text", R"({"message":12})", R"({"message":12})"},
      {"plain text", "Bad Gateway from the edge", "Bad Gateway from the edge"},
      {"html page comes back whole", "<html>\n<b>502</b>\n</html>", "<html>\n<b>502</b>\n</html>"},
      {"JSON array", "[1,2]", "[1,2]"},
      {"not UTF-8", std::string("\xff\xfe\x00", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BaseAPIService::serverMessage(c.body), c.expected) << c.name;
  }
}

TEST(ServerErrorCode, PrefersTheReasonUnderDataThenTheErrorText) {
  struct Case {
    std::optional<std::string> body;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"data":{"reason":"not_member"},"error":"forbidden"})", "not_member"},
      {R"({"data":{"reason":""},"error":"forbidden"})", "forbidden"},
      {R"({"data":{"reason":5},"error":"forbidden"})", "forbidden"},
      {R"({"data":{},"message":"x"})", std::nullopt},
      {R"({"error":""})", std::nullopt},
      {"not json", std::nullopt},
      {"[\"forbidden\"]", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BaseAPIService::serverErrorCode(c.body), c.expected) << c.body.value_or("<none>");
  }
}

TEST(NetworkConnectivityError, LooksAtTheTransportKindThenAtTheText) {
  auto wrapping = [](HttpFailure::Kind kind) {
    return APIError::networkError(std::make_shared<HttpClientFailure>(
        HttpClientFailure::fromTransport(HttpFailure::make(kind))));
  };
  auto described = [](const std::string& text) {
    return APIError::networkError(
        std::make_shared<HttpClientFailure>(HttpClientFailure::Category::other, text));
  };
  using K = HttpFailure::Kind;
  const std::pair<APIError, bool> cases[] = {
      {wrapping(K::notConnected), true},
      {wrapping(K::connectionLost), true},
      {wrapping(K::dnsLookupFailed), true},
      {wrapping(K::timedOut), false},
      {wrapping(K::cannotConnect), false},
      {wrapping(K::cancelled), false},
      {described("The device is OFFLINE right now"), true},
      {described("No Internet Connection"), true},
      {described("Something else broke"), false},
      {APIError::networkError(std::make_shared<DomainError>("d", 1, "offline")), false},
      {APIError::timeout(), false},
      {APIError::serverError("offline"), false},
  };
  for (const auto& [error, expected] : cases) {
    EXPECT_EQ(BaseAPIService::isNetworkConnectivityError(error), expected)
        << error.debugDescription();
  }
}

}  // namespace
}  // namespace quendix
