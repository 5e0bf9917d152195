#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "api/APITestEnvironment.h"
#include "api/DomainError.h"
#include "foundation/Task.h"
#include "logging/problem_report/ProblemReportPlatform.h"
#include "logging/problem_report/ProblemReportReference.h"
#include "logging/problem_report/ProblemReportService.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using test::APITestEnvironment;
using Reply = FakeHttpSession::Reply;

TEST(ProblemReportReference, FormatsIdsInBaseThirtySixAndKeepsOtherTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"1", "QDX-0001"},
      {"35", "QDX-000Z"},
      {"36", "QDX-0010"},
      {"42", "QDX-0016"},
      {"1000", "QDX-00RS"},
      {"1679615", "QDX-ZZZZ"},
      {"1679616", "QDX-10000"},
      {"+12", "QDX-000C"},
      {"", "QDX-"},
      {"ABC", "QDX-ABC"},
      {"12a", "QDX-12a"},
      {" 12", "QDX- 12"},
      {"+-3", "QDX-+-3"},
      {"99999999999999999999", "QDX-99999999999999999999"},
  };
  for (const auto& [input, code] : cases) EXPECT_EQ(formatReportReference(input), code) << input;
}

TEST(ProblemReportPlatform, NamesTheMachineAndTheKernelVersion) {
  const std::pair<std::string, std::string> models[] = {
      {"Mac14,13", "Mac Studio"},
      {"MacBookAir10,1", "MacBook Air"},
      {"MacBookPro18,3", "MacBook Pro"},
      {"iMac21,1", "iMac"},
      {"Macmini9,1", "Mac mini"},
      {"ThinkPad X1 Carbon", "ThinkPad X1 Carbon"},
      {"", "PC"},
  };
  for (const auto& [identifier, name] : models) EXPECT_EQ(deviceModelName(identifier), name);
  EXPECT_EQ(osVersionFromRelease("6.1.0-18-amd64"), "6.1.0");
  EXPECT_EQ(osVersionFromRelease("5.10"), "5.10.0");
  EXPECT_EQ(osVersionFromRelease("rc1"), "");
  const auto details = platformDetails();
  for (const char* key : {"app_version", "os_version", "architecture", "device_model"}) {
    ASSERT_TRUE(details.contains(key)) << key;
    EXPECT_TRUE(details[key].is_string()) << key;
  }
}

class ProblemReport : public APITestEnvironment {
 protected:
  std::filesystem::path logFile() const { return scratch / "app.log"; }

  void writeLog(const std::string& text) {
    std::ofstream out(logFile(), std::ios::binary);
    out << text;
  }

  LogUploadAPIService service() {
    return LogUploadAPIService(environment, [this] { return std::optional(logFile()); });
  }

  // Runs the report on a task thread, as the settings form does, and
  // answers the upload with `reply`.
  Task<std::string> send(const std::string& teamId, bool includeLogs,
                         std::optional<Reply> reply = std::nullopt) {
    auto task = Task<std::string>::detached([this, teamId, includeLogs](std::stop_token) {
      return service().sendProblemReport(teamId, "It froze while stopping", includeLogs);
    });
    if (reply) {
      runMainUntil([&] { return plainSession->pendingCount() > 0 || task.isFinished(); });
      plainSession->reply(*reply);
    }
    runMainUntil([&] { return task.isFinished(); });
    return task;
  }

  // Reading and redacting a large log takes as long as the machine needs
  // (many times longer under a sanitizer); the task finishes only while the
  // main queue runs, so any deadline here would leave a task that can never
  // finish. ctest's own time-out catches a task that never ends.
  void runMainUntil(const std::function<bool()>& condition) {
    while (!loop.runUntil(condition)) {
    }
  }

  static Reply answer(const std::string& body) { return Reply::status(200, body); }

  MultipartForm sentForm() const {
    return std::get<MultipartForm>(plainSession->sentRequests().back().body);
  }

  void SetUp() override { environment->plainSession(); }

  test::ScratchFolder scratch;
};

TEST_F(ProblemReport, TheFormCarriesTheRedactedLogThePlatformAndTheFieldsInOrder) {
  writeLog(
      "[01/Jan/2025 - 10:00:00] ℹ️ INFO [Auth.cpp:refresh] - Authorization: Bearer abc.def\n"
      "[01/Jan/2025 - 10:00:01] body {\"access_token\": \"tok-123\", \"ok\": true}\n");
  auto task =
      send("team 1/x", true, answer(R"({"success":true,"data":{"log_id":42,"reference":""}})"));
  EXPECT_EQ(task.value(), "QDX-0016");

  const HttpRequest request = plainSession->sentRequests().back();
  EXPECT_EQ(request.method, HttpMethod::post);
  EXPECT_EQ(request.url, "https://service.test/api/app/team/team%201%2Fx/logs/upload");
  EXPECT_EQ(request.headers.value("Authorization"), "Bearer old-token");
  EXPECT_FALSE(request.headers.contains("Accept-Language"));  // the plain session has no adapter

  const auto& parts = std::get<MultipartForm>(request.body).parts;
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].name, "log_file");
  EXPECT_EQ(parts[0].fileName, "app.log");
  EXPECT_EQ(parts[0].contentType, "text/plain");
  EXPECT_EQ(parts[0].data.find("abc.def"), std::string::npos);
  EXPECT_EQ(parts[0].data.find("tok-123"), std::string::npos);
  EXPECT_NE(parts[0].data.find("Authorization: [REDACTED] [REDACTED]"), std::string::npos);
  EXPECT_NE(parts[0].data.find("\"access_token\": \"[REDACTED]\""), std::string::npos);
  EXPECT_EQ(parts[1].name, "platform");
  EXPECT_EQ(parts[1].data, "linux");
  EXPECT_FALSE(parts[1].fileName);
  EXPECT_EQ(parts[2].name, "platform_details");
  EXPECT_TRUE(json::parse(parts[2].data).contains("app_version"));
  EXPECT_EQ(parts[3].name, "description");
  EXPECT_EQ(parts[3].data, "It froze while stopping");
  EXPECT_EQ(parts[4].name, "include_logs");
  EXPECT_EQ(parts[4].data, "1");
  EXPECT_EQ(logLines("Appending log file - size: " + std::to_string(parts[0].data.size()) +
                     " bytes (redacted)")
                .size(),
            1u);
}

TEST_F(ProblemReport, WithoutLogsTheFileIsNotReadAndTheNoticeGoesInstead) {
  // No log file exists: reading it would fail the report.
  auto task =
      send("t1", false, answer(R"({"success":true,"data":{"log_id":7,"reference":"ABC"}})"));
  EXPECT_EQ(task.value(), "ABC");
  const auto form = sentForm();
  EXPECT_EQ(form.parts[0].data, "Logs not included.\n");
  EXPECT_EQ(form.parts[0].data.size(), 19u);
  EXPECT_EQ(form.parts[4].data, "0");
  EXPECT_TRUE(logLines("Looking for log file at").empty());
}

TEST_F(ProblemReport, TheFiveMebibyteLimitIsCheckedOnTheRedactedLogBeforeAnyTraffic) {
  const std::size_t limit = LogUploadAPIService::kMaximumLogBytes;
  const std::string ok = R"({"success":true,"data":{"log_id":1}})";

  writeLog(std::string(limit, '.'));
  EXPECT_EQ(send("t1", true, answer(ok)).value(), "QDX-0001");
  EXPECT_EQ(sentForm().parts[0].data.size(), limit);

  writeLog(std::string(limit + 1, '.'));
  const std::size_t sentBefore = plainSession->sentCount();
  auto refused = send("t1", true);
  try {
    refused.value();
    FAIL() << "an oversized log was sent";
  } catch (const APIError& e) {
    EXPECT_EQ(e, APIError::custom("Log file exceeds maximum size limit (5MB)"));
  }
  EXPECT_EQ(plainSession->sentCount(), sentBefore);

  // Over the limit on disk, under it once the token is gone.
  const std::string token = "{\"token\": \"" + std::string(200, 'k') + "\"}\n";
  writeLog(token + std::string(limit + 10 - token.size(), '.'));
  EXPECT_EQ(send("t1", true, answer(ok)).value(), "QDX-0001");
  EXPECT_LT(sentForm().parts[0].data.size(), limit);
}

TEST_F(ProblemReport, AnswersWithoutAUsableReportFailWithTheServersMessage) {
  struct Case {
    Reply reply;
    APIError expected;
  };
  const Case cases[] = {
      {answer(R"({"success":true,"data":{"log_id":0}})"),
       APIError::serverError("Failed to upload log file - invalid response")},
      {answer(R"({"success":false,"message":"Reports are paused"})"),
       APIError::serverError("Reports are paused")},
      {answer(R"({"success":true})"),
       APIError::serverError("Failed to upload log file - invalid response")},
      {Reply::status(403, R"({"message":"Not your team"})"),
       APIError::forbidden("Not your team", std::nullopt)},
      {Reply::failed(HttpFailure::Kind::timedOut), APIError::timeout()},
  };
  for (const auto& c : cases) {
    auto task = send("t1", false, c.reply);
    try {
      task.value();
      ADD_FAILURE() << "no error for " << c.expected.debugDescription();
    } catch (const APIError& e) {
      EXPECT_EQ(e, c.expected) << e.debugDescription();
    }
  }
  // Nothing is retried here.
  EXPECT_EQ(plainSession->sentCount(), std::size(cases));
}

TEST_F(ProblemReport, ATransportErrorIsLoggedInDetail) {
  auto task = send("t1", false, Reply::failed(HttpFailure::Kind::cancelled));
  EXPECT_THROW(task.value(), APIError);
  EXPECT_EQ(logLines("Log upload network error details: The request was cancelled.").size(), 1u);
  EXPECT_EQ(logLines("Underlying error: The request was cancelled.").size(), 1u);
}

TEST_F(ProblemReport, MissingLogsAndUnusableAddressesFailWithTheirOwnErrors) {
  EXPECT_THROW(send("t1", true).value(), Error);  // no file: the read error
  EXPECT_EQ(logLines("Looking for log file at: " + logFile().string()).size(), 1u);

  LogUploadAPIService nowhere(environment, [] { return std::optional<std::filesystem::path>(); });
  try {
    nowhere.readRedactedLogData();
    FAIL();
  } catch (const DomainError& e) {
    EXPECT_EQ(e.domain(), "LogUpload");
    EXPECT_EQ(e.code(), 1);
    EXPECT_STREQ(e.what(), "Log path unavailable");
  }

  std::optional<APIError> got;
  service().uploadLogFile("not an address", "x", {}, [&](auto result) { got = result.error(); });
  EXPECT_EQ(got, APIError::custom("Invalid upload URL"));
  EXPECT_EQ(plainSession->sentCount(), 0u);
}

}  // namespace
}  // namespace quendix
