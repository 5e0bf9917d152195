#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "local_service/LocalService.h"
#include "local_service/recording/StorageServer.h"
#include "platform/http/HttpSession.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using local_service::LocalService;

// What a test that runs the service as a separate process relies on: the
// control endpoints script faults and sessions and read back what arrived.
class LocalServiceControl : public ::testing::Test {
 protected:
  void SetUp() override { service.start(); }

  HttpResponseRecord call(HttpMethod method, const std::string& path, std::string body = {},
                          HttpHeaders headers = {}) {
    std::optional<HttpResponseRecord> record;
    HttpRequest request{method, service.baseURL() + path, std::move(headers), {}};
    if (!body.empty()) request.body = std::move(body);
    session->send(std::move(request), [&](HttpResponseRecord r) { record = std::move(r); });
    EXPECT_TRUE(loop.runUntil([&] { return record.has_value(); }));
    return record.value_or(HttpResponseRecord{});
  }

  test::ScratchFolder scratch;
  LocalService service{LocalService::Options{.dataDir = scratch / "data"}};
  std::unique_ptr<HttpSession> session = HttpSession::makeSystemSession({});
  MainLoop loop;
};

TEST_F(LocalServiceControl, FaultsAreScriptedPerEndpointAndUsedUp) {
  const auto added =
      call(HttpMethod::post, "/__control/faults",
           R"([{"method":"GET","path":"/__test/echo","action":"status","status":418,"times":2}])");
  EXPECT_EQ(added.response->statusCode, 200);
  EXPECT_EQ(call(HttpMethod::post, "/__test/echo").response->statusCode, 200);  // other method
  EXPECT_EQ(call(HttpMethod::get, "/__test/echo").response->statusCode, 418);
  EXPECT_EQ(call(HttpMethod::get, "/__test/echo").response->statusCode, 418);
  EXPECT_EQ(call(HttpMethod::get, "/__test/echo").response->statusCode, 200);

  const auto bad = call(HttpMethod::post, "/__control/faults", R"({"action":"explode"})");
  EXPECT_EQ(bad.response->statusCode, 400);
  EXPECT_NE(bad.body->find("use none, status, drop, undecodable or trickle"), std::string::npos);
}

TEST_F(LocalServiceControl, SessionsAndRecordsAreAvailableOverHttp) {
  const auto issued =
      json::parse(*call(HttpMethod::post, "/__control/sessions", R"({"user_id":"u-9"})").body);
  const std::string access = issued["access_token"];
  const auto valid = call(HttpMethod::get, "/api/auth/user/u-9/token/validate", {},
                          {{"Authorization", "Bearer " + access}});
  EXPECT_EQ(valid.response->statusCode, 200);
  EXPECT_EQ(call(HttpMethod::post, "/__control/sessions/expire-access").response->statusCode, 200);
  EXPECT_EQ(call(HttpMethod::get, "/api/auth/user/u-9/token/validate", {},
                 {{"Authorization", "Bearer " + access}})
                .response->statusCode,
            401);

  // The refresh token still buys a new pair; the old one is then spent.
  const std::string refresh = issued["refresh_token"];
  const auto refreshed = call(HttpMethod::post, "/api/auth/token/refresh", {},
                              {{"Authorization", "Bearer " + refresh}});
  ASSERT_EQ(refreshed.response->statusCode, 200);
  const auto envelope = json::parse(*refreshed.body);
  EXPECT_EQ(envelope["data"]["user_id"], "u-9");
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/token/refresh", {},
                 {{"Authorization", "Bearer " + refresh}})
                .response->statusCode,
            401);

  const auto listed =
      json::parse(*call(HttpMethod::get, "/__control/requests?path=%2Fapi%2Fauth%2F.%2A").body);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0]["path"], "/api/auth/user/u-9/token/validate");
  // On disk the tokens are masked.
  const std::string kept = files::readFile(scratch / "data" / "requests" / "000001.json");
  EXPECT_EQ(kept.find(access), std::string::npos);
  EXPECT_NE(kept.find("[REDACTED]"), std::string::npos);
}

TEST_F(LocalServiceControl, TheEditorHasNoPageForARecordingItNeverCompleted) {
  for (const char* path : {"/editor/rec-1", "/team/team-1/recordings?watch=rec-1",
                           "/team/team-1/recordings", "/team/team-1/recordings?watch="})
    EXPECT_EQ(call(HttpMethod::get, path).response->statusCode, 404) << path;
}

// A storage started again on the data folder of an earlier run numbers on
// after what that run stored: no object or upload of it is overwritten.
TEST_F(LocalServiceControl, StorageNumbersOnAfterWhatAnEarlierRunKept) {
  const auto folder = scratch / "kept";
  files::createDirectories(folder / "storage" / "objects" / "9.parts");
  files::createDirectories(folder / "storage" / "uploads" / "upload-4-00ff00ff00ff00ff");
  files::atomicWrite(folder / "storage" / "objects" / "7.bin", "the first run's video");

  local_service::StorageServer storage({.dataDir = folder});
  storage.start();
  EXPECT_TRUE(storage.createMultipartUpload("a/b.mp4", "video/mp4").starts_with("upload-5-"));
  std::optional<HttpResponseRecord> record;
  session->send(HttpRequest{HttpMethod::put, storage.presignFile("a/c.json"), {}, "new"},
                [&](HttpResponseRecord r) { record = std::move(r); });
  ASSERT_TRUE(loop.runUntil([&] { return record.has_value(); }));
  ASSERT_EQ(record->response->statusCode, 200);
  EXPECT_EQ(storage.objectFile("a/c.json"), folder / "storage" / "objects" / "10.bin");
  EXPECT_EQ(files::readFile(folder / "storage" / "objects" / "7.bin"), "the first run's video");
}

}  // namespace
}  // namespace quendix
