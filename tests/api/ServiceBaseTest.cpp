#include <gtest/gtest.h>

#include "api/APITestEnvironment.h"
#include "api/AppLanguage.h"
#include "api/BaseAPIService.h"
#include "platform/http/HttpUrl.h"

namespace quendix {
namespace {

using test::APITestEnvironment;
using KeychainKind = AccountServices::KeychainError::Kind;

class ServiceBase : public APITestEnvironment {};

TEST_F(ServiceBase, TheBearerHeaderFollowsTheSignInStateAndTheStoredToken) {
  struct Case {
    const char* name;
    bool signedOut = false;
    std::optional<std::string> token = std::nullopt;
    std::optional<KeychainKind> readError = std::nullopt;
    std::optional<std::string> expected = std::nullopt;
    std::string logged;
  };
  const Case cases[] = {
      {.name = "signed in", .token = "tok-1", .expected = "Bearer tok-1", .logged = ""},
      {.name = "locally signed out",
       .signedOut = true,
       .token = "tok-1",
       .logged = "User is locally signed out - not attaching auth headers"},
      {.name = "no token", .logged = "User is locally signed out - not attaching auth headers"},
      {.name = "empty token",
       .token = "",
       .logged = "User is locally signed out - not attaching auth headers"},
      {.name = "unreadable store",
       .token = "tok-1",
       .readError = KeychainKind::unexpectedStatus,
       .logged = "User is locally signed out - not attaching auth headers"},
  };
  BaseAPIService service(environment);
  for (const auto& c : cases) {
    account->locallySignedOut = c.signedOut;
    account->token.set(c.token);
    account->readError.set(c.readError);
    const std::size_t before = log().size();
    const auto headers = service.headers();
    if (c.expected) {
      ASSERT_TRUE(headers) << c.name;
      ASSERT_EQ(headers->size(), 1u);
      EXPECT_EQ(headers->value("Authorization"), c.expected);
    } else {
      EXPECT_FALSE(headers) << c.name;
    }
    const std::string written = log().substr(before);
    if (c.logged.empty()) {
      EXPECT_EQ(written, "") << c.name;
    } else {
      EXPECT_NE(written.find(c.logged), std::string::npos) << c.name;
    }
  }
}

// The store changes between the sign-in check and the second read.
class ChangingAccount final : public AccountServices {
 public:
  std::function<std::string()> read;
  bool isSignedIn() const override { return true; }
  std::string loadAccessToken() const override { return read(); }
  void refreshToken(std::function<void(RefreshResult)>) override {}
  void clearAuthenticationData() override {}
};

TEST_F(ServiceBase, ATokenThatVanishesAfterTheCheckGivesNoHeaderAndSaysWhy) {
  auto changing = std::make_shared<ChangingAccount>();
  APIEnvironment::Settings settings{
      .makeSession = [](HttpSessionConfiguration c, HttpRequestAdapter a) {
        return std::make_unique<FakeHttpSession>(std::move(c), std::move(a));
      }};
  settings.account = changing;
  BaseAPIService service(std::make_shared<APIEnvironment>(std::move(settings)));
  const std::pair<std::function<std::string()>, std::string> cases[] = {
      {[]() -> std::string { throw AccountServices::KeychainError(KeychainKind::itemNotFound); },
       "No access token found - user is unauthenticated"},
      {[] { return std::string(); }, "Access token is empty - user is unauthenticated"},
      {[]() -> std::string {
         throw AccountServices::KeychainError(KeychainKind::unexpectedStatus, -1);
       },
       "Failed to retrieve access token: The credential store failed (status -1)."},
  };
  for (const auto& [read, line] : cases) {
    changing->read = read;
    EXPECT_FALSE(service.headers());
    EXPECT_EQ(logLines(line).size(), 1u) << line;
  }
}

TEST_F(ServiceBase, TheServerLanguageCodeMapsThreeLocalizations) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"zh-Hant", "en"}, "zh_TW"},
      {{"pt-BR"}, "pt_BR"},
      {{"zh-Hans"}, "zh_CN"},
      {{"de"}, "de"},
      {{"en"}, "en"},
      {{}, "en"},
  };
  for (const auto& [preferred, code] : cases) {
    EXPECT_EQ(AppLanguage::serverLocaleCode(preferred), code);
  }
}

TEST_F(ServiceBase, PreferredLocalizationsComeFromTheUsersLocalesAndWhatIsShipped) {
  const std::vector<std::string> shipped = {"en", "de", "pt-BR", "zh-Hant"};
  using List = std::vector<std::string>;
  EXPECT_EQ(AppLanguage::preferredLocalizations({"zh_TW.UTF-8", "en_US"}, shipped),
            (List{"zh-Hant", "en"}));
  EXPECT_EQ(AppLanguage::preferredLocalizations({"pt_BR.UTF-8"}, shipped), (List{"pt-BR"}));
  EXPECT_EQ(AppLanguage::preferredLocalizations({"de_AT.UTF-8@euro"}, shipped), (List{"de"}));
  EXPECT_EQ(AppLanguage::preferredLocalizations({"C", "fr_FR"}, shipped), (List{"en"}));
  EXPECT_EQ(AppLanguage::preferredLocalizations({}, shipped), (List{"en"}));
}

TEST_F(ServiceBase, TheAdapterAddsTheLanguageOnlyToServiceRequestsWithoutOne) {
  AppLanguage::Adapter adapter{"https://service.test/api", "https://service.test",
                               [] { return std::vector<std::string>{"zh-Hant"}; }};
  auto adapted = [&](std::string url, HttpHeaders headers = {}) {
    return adapter(HttpRequest{HttpMethod::get, std::move(url), std::move(headers), {}}).headers;
  };
  EXPECT_EQ(adapted("https://service.test/api/x").value("Accept-Language"), "zh_TW");
  EXPECT_EQ(adapted("https://service.test/editor").value("Accept-Language"), "zh_TW");
  EXPECT_EQ(
      adapted("https://service.test/api/x", {{"accept-language", "fr"}}).value("Accept-Language"),
      "fr");
  EXPECT_FALSE(adapted("https://bucket.storage.test/part?sig=1").contains("Accept-Language"));
  EXPECT_FALSE(adapted("not an address").contains("Accept-Language"));
  EXPECT_EQ(AppLanguage::serviceHosts("https://a.test/api", "https://a.test").size(), 1u);
  EXPECT_TRUE(AppLanguage::serviceHosts("nonsense", "also nonsense").empty());
}

TEST_F(ServiceBase, TheSessionsHaveTheirTimeOutsAndConnectionLimits) {
  const auto json = APIEnvironment::defaultSessionConfiguration();
  EXPECT_EQ(json.requestTimeout, std::chrono::seconds(60));
  EXPECT_EQ(json.resourceTimeout, std::chrono::seconds(60));
  EXPECT_EQ(json.maxConnectionsPerHost, 6u);
  EXPECT_TRUE(json.waitsForConnectivity);
  const auto upload = APIEnvironment::uploadSessionConfiguration();
  EXPECT_EQ(upload.requestTimeout, std::chrono::seconds(300));
  EXPECT_EQ(upload.resourceTimeout, std::chrono::hours(4));
  EXPECT_EQ(upload.maxConnectionsPerHost, 2u);
  EXPECT_FALSE(upload.waitsForConnectivity);
  // Both are made once and kept.
  EXPECT_EQ(&environment->defaultSession(), &environment->defaultSession());
  EXPECT_EQ(&environment->uploadSession(), &environment->uploadSession());
  EXPECT_NE(&environment->defaultSession(), &environment->uploadSession());
}

TEST_F(ServiceBase, TheBuildsAddressesNameOneHostAndTheAPIPath) {
  const auto api = HttpUrl::parse(APIEnvironment::buildAPIBase());
  const auto web = HttpUrl::parse(APIEnvironment::buildWebBase());
  ASSERT_TRUE(api && web);
  EXPECT_EQ(api->host, web->host);
  EXPECT_EQ(api->path, "/api");
  EXPECT_EQ(web->path, "");
}

TEST_F(ServiceBase, ParametersAreEncodedAsTheCallerChose) {
  const json::Json parameters{{"b", "x y"}, {"a", true}, {"list", {1, 2}}};
  const auto get = encodeRequest("https://service.test/api/q", HttpMethod::get, parameters,
                                 ParameterEncoding::url, {});
  EXPECT_EQ(get.url, "https://service.test/api/q?a=1&b=x%20y&list%5B%5D=1&list%5B%5D=2");
  const auto post = encodeRequest("https://service.test/api/q", HttpMethod::post, parameters,
                                  ParameterEncoding::url, {});
  EXPECT_EQ(std::get<std::string>(post.body), "a=1&b=x%20y&list%5B%5D=1&list%5B%5D=2");
  EXPECT_EQ(post.headers.value("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_THROW(encodeRequest("https://service.test/api/q", HttpMethod::post, json::Json::array(),
                             ParameterEncoding::json, {}),
               HttpClientFailure);
}

}  // namespace
}  // namespace quendix
