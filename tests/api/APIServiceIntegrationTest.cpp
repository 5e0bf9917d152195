#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "api/BaseAPIService.h"
#include "api/FakeAccountServices.h"
#include "api/RecordingShellServices.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "local_service/LocalService.h"
#include "logging/problem_report/ProblemReportService.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using local_service::Fault;
using local_service::LocalService;
using Envelope = BaseAPIService::Response<BaseAPIService::EmptyData>;
using RefreshResult = AccountServices::RefreshResult;

// The API core on libcurl against the local service: the account side is
// the fake, whose refresh the test answers from the service's token store.
class APIServiceIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    session = service.state().tokens.issue("user-7", "team-7");
    account->token.set(session.accessToken);
    APIEnvironment::Settings settings{.makeSession = &HttpSession::makeSystemSession};
    settings.apiBase = service.apiBase();
    settings.webBase = service.baseURL();
    settings.account = account;
    settings.shell = shell;
    settings.preferredLocalizations = [] { return std::vector<std::string>{"pt-BR"}; };
    environment = std::make_shared<APIEnvironment>(std::move(settings));
  }
  void TearDown() override { loop.runPending(); }

  std::optional<APIResult<Envelope>> validate() {
    std::optional<APIResult<Envelope>> result;
    BaseAPIService(environment)
        .request<Envelope>(service.apiBase() + "/auth/user/user-7/token/validate", HttpMethod::get,
                           std::nullopt, ParameterEncoding::json, std::nullopt,
                           [&](APIResult<Envelope> r) { result = std::move(r); });
    return waitFor(result);
  }

  std::optional<APIResult<Envelope>> waitFor(std::optional<APIResult<Envelope>>& result) {
    pumpUntil([&] { return result.has_value(); });
    return result;
  }

  // Runs the main queue until `done`, answering token refreshes from the
  // service's token store and moving the virtual clock past retry delays.
  void pumpUntil(const std::function<bool()>& done) {
    EXPECT_TRUE(loop.runUntil(
        [&] {
          if (done()) return true;
          if (account->pendingRefreshes() > 0) {
            // What the account service does: exchange the refresh token.
            const auto fresh = service.state().tokens.refresh(session.refreshToken);
            if (fresh) session = *fresh;
            account->finishRefresh(
                fresh ? RefreshResult::success({})
                      : RefreshResult::failure(
                            APIError::authenticationError("Refresh token is invalid or expired")),
                fresh ? std::optional<std::string>(fresh->accessToken) : std::nullopt);
          }
          if (clock.pendingTimers() > 0) clock.advance(1s);
          return done();
        },
        20s));
  }

  VirtualClock clock;  // retry delays; the network itself runs on real time
  ScopedClock scopedClock{clock};
  test::LogCapture log;  // the lines stay out of the user's own log
  MainLoop loop;
  test::ScratchFolder scratch;
  LocalService service{LocalService::Options{.dataDir = scratch / "service"}};
  local_service::TokenStore::Session session;
  std::shared_ptr<test::FakeAccountServices> account =
      std::make_shared<test::FakeAccountServices>();
  std::shared_ptr<test::RecordingShellServices> shell =
      std::make_shared<test::RecordingShellServices>();
  std::shared_ptr<APIEnvironment> environment;
};

TEST_F(APIServiceIntegration, AJSONCallReachesTheServiceWithItsHeadersAndDecodes) {
  const auto result = validate();
  ASSERT_TRUE(result && *result) << result->error().debugDescription();
  EXPECT_TRUE(result->value().success);
  const auto received = service.state().requests.all().back();
  EXPECT_EQ(received.header("Authorization"), "Bearer " + session.accessToken);
  EXPECT_EQ(received.header("Accept-Language"), "pt_BR");
}

TEST_F(APIServiceIntegration, AServerErrorIsRetriedAndTheRetrySucceeds) {
  service.state().faults.add(
      Fault::status("GET", ".*/token/validate", 503, R"({"message":"Maintenance"})"));
  const auto result = validate();
  ASSERT_TRUE(result && *result) << result->error().debugDescription();
  EXPECT_EQ(service.state().requests.all().size(), 2u);
}

TEST_F(APIServiceIntegration, AnExpiredTokenIsRefreshedAndTheRequestReplayedOnce) {
  service.state().tokens.expireAccessTokens();
  const std::string expired = session.accessToken;
  const auto result = validate();
  ASSERT_TRUE(result && *result) << result->error().debugDescription();
  EXPECT_EQ(account->refreshCalls, 1);
  const auto requests = service.state().requests.matching(".*/token/validate");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + expired);
  EXPECT_FALSE(requests[0].header("X-Quendix-Token-Refreshed"));
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + session.accessToken);
  EXPECT_EQ(requests[1].header("X-Quendix-Token-Refreshed"), "true");
}

TEST_F(APIServiceIntegration, AnUndecodableAnswerIsADecodingErrorAfterOneAttempt) {
  Fault garbage;
  garbage.path = ".*/token/validate";
  garbage.action = Fault::Action::undecodable;
  service.state().faults.add(garbage);
  const auto result = validate();
  ASSERT_TRUE(result && !*result);
  EXPECT_EQ(result->error().kind(), APIError::Kind::decodingError);
  EXPECT_EQ(service.state().requests.all().size(), 1u);
}

class ProblemReportIntegration : public APIServiceIntegration {
 protected:
  std::string report() {
    {
      std::ofstream out(scratch / "app.log", std::ios::binary);
      out << "[01/Jan/2025 - 10:00:00] Sending token refresh request: Bearer sekrit-1\n"
          << "[01/Jan/2025 - 10:00:01] Upload finished\n";
    }
    LogUploadAPIService reports(environment, [this] { return std::optional(scratch / "app.log"); });
    auto task = Task<std::string>::detached(
        [&](std::stop_token) { return reports.sendProblemReport("team-7", "Stuck at 99%", true); });
    pumpUntil([&] { return task.isFinished(); });
    return task.value();
  }

  json::Json storedReport(int logId) const {
    return json::parse(files::readFile(scratch / "service" / "problem-reports" / "team-7" /
                                       std::to_string(logId) / "report.json"));
  }
};

TEST_F(ProblemReportIntegration, TheServiceReceivesTheRedactedLogAndTheFieldsInOrder) {
  EXPECT_EQ(report(), "QDX-0001");
  const auto stored = storedReport(1);
  std::vector<std::string> names;
  for (const auto& part : stored["parts"]) names.push_back(part["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"log_file", "platform", "platform_details",
                                             "description", "include_logs"}));
  EXPECT_EQ(stored["parts"][0]["file_name"], "app.log");
  EXPECT_EQ(stored["parts"][0]["content_type"], "text/plain");
  EXPECT_EQ(stored["parts"][1]["value"], "linux");
  EXPECT_EQ(stored["parts"][3]["value"], "Stuck at 99%");
  EXPECT_EQ(stored["parts"][4]["value"], "1");
  EXPECT_EQ(stored["user_id"], "user-7");
  const std::string log =
      files::readFile(scratch / "service" / "problem-reports" / "team-7" / "1" / "app.log");
  EXPECT_EQ(log.find("sekrit-1"), std::string::npos);
  EXPECT_NE(log.find("Bearer [REDACTED]"), std::string::npos);
  EXPECT_NE(log.find("Upload finished"), std::string::npos);
}

TEST_F(ProblemReportIntegration, AnExpiredTokenIsRefreshedAndTheSameFormSentAgain) {
  service.state().tokens.expireAccessTokens();
  EXPECT_EQ(report(), "QDX-0001");
  const auto uploads = service.state().requests.matching(".*/logs/upload");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1].header("X-Quendix-Token-Refreshed"), "true");
  ASSERT_EQ(uploads[1].parts.size(), 5u);
  EXPECT_EQ(uploads[1].parts[0].data, uploads[0].parts[0].data);
  EXPECT_EQ(account->refreshCalls, 1);
}

}  // namespace
}  // namespace quendix
