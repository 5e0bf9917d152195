#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "local_service/LocalService.h"
#include "local_service/account/AccountEndpoints.h"
#include "local_service/recording/RecordingEndpoints.h"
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
  session.reset();  // its connection would hold the storage's stop
}

// One run of the service as the service program puts it together: the API
// with its account and recording endpoints over a storage, all on one data
// folder, and
// a client whose connections end before the run does (a stop waits for
// open connections).
struct ServiceRun {
  explicit ServiceRun(const std::filesystem::path& data)
      : storage({.dataDir = data / "storage"}), service({.dataDir = data}) {
    storage.start();
    service.addModule(std::make_unique<local_service::AccountEndpoints>());
    service.addModule(std::make_unique<local_service::RecordingEndpoints>(storage));
    service.start();
  }
  local_service::StorageServer storage;
  LocalService service;
  std::unique_ptr<HttpSession> client = HttpSession::makeSystemSession({});
};

// A restart over the same data folder loses nothing: a signed-in client
// stays signed in with its recording agreement, an upload left open goes on
// where it stopped, and ids
// and stored objects of the first run are never given or written again.
TEST_F(LocalServiceControl, ARestartOverTheSameDataFolderCarriesOn) {
  const auto data = scratch / "kept";
  std::string token;
  std::string base;
  HttpSession* session = nullptr;
  auto send = [&](HttpMethod method, const std::string& path, const std::string& body = {}) {
    HttpHeaders headers{{"Authorization", "Bearer " + token}};
    if (!body.empty()) headers.set("Content-Type", "application/json");
    std::optional<HttpResponseRecord> record;
    HttpRequest request{method, path.starts_with("http") ? path : base + path, headers, {}};
    if (!body.empty()) request.body = body;
    session->send(std::move(request), [&](HttpResponseRecord r) { record = std::move(r); });
    EXPECT_TRUE(loop.runUntil([&] { return record.has_value(); }));
    EXPECT_TRUE(record && record->response) << path;
    return record && record->body ? json::parse(*record->body) : json::Json();
  };
  auto putPart = [&](const json::Json& handle, const std::string& path, const std::string& bytes) {
    const auto body = json::Json{
        {"upload_id", handle["upload_id"]}, {"s3_key", handle["s3_key"]}, {"part_numbers", {1}}};
    const auto urls = send(HttpMethod::post, path + "/main-video/part-urls", body.dump());
    std::optional<HttpResponseRecord> put;
    session->send(HttpRequest{HttpMethod::put, urls["data"]["parts"][0]["upload_url"], {}, bytes},
                  [&](HttpResponseRecord r) { put = std::move(r); });
    EXPECT_TRUE(loop.runUntil([&] { return put.has_value(); }));
    return put->response->headers.value("ETag").value_or("");
  };
  auto completeUpload = [&](const json::Json& handle, const std::string& path,
                            const std::string& etag) {
    const auto body = json::Json{{"upload_id", handle["upload_id"]},
                                 {"s3_key", handle["s3_key"]},
                                 {"parts", {{{"part_number", 1}, {"etag", etag}}}}};
    return send(HttpMethod::post, path + "/main-video/complete-multipart", body.dump());
  };
  const std::string recordings = "/api/app/team/team-1/recording/v2/";

  std::filesystem::path firstObject;
  json::Json left;  // the upload the first run leaves open
  std::string leftEtag;
  {
    ServiceRun first(data);
    base = first.service.baseURL();
    session = first.client.get();
    token = first.service.state().tokens.issue("user-1").accessToken;
    send(HttpMethod::put, "/api/app/user/user-1/recording-consent",
         R"({"version":1,"agreed":true,"platform":"linux"})");
    const auto one = send(HttpMethod::post, recordings + "start", "{}")["data"];
    ASSERT_EQ(one["recording_id"], "rec-1");
    const auto etag = putPart(one["main_video"], recordings + "rec-1", "the first run's video");
    ASSERT_TRUE(completeUpload(one["main_video"], recordings + "rec-1", etag)["success"]);
    firstObject = first.storage.objectFile(one["main_video"]["s3_key"]).value();
    left = send(HttpMethod::post, recordings + "start", "{}")["data"];
    ASSERT_EQ(left["recording_id"], "rec-2");
    leftEtag = putPart(left["main_video"], recordings + "rec-2", "sent before the restart");
  }

  ServiceRun second(data);
  base = second.service.baseURL();
  session = second.client.get();
  EXPECT_TRUE(send(HttpMethod::get, "/api/auth/user/user-1/token/validate")["success"]);
  EXPECT_EQ(send(HttpMethod::get,
                 "/api/app/user/user-1/current_team")["data"]["recording_consent"]["version"],
            1);
  const auto renewed = send(HttpMethod::post, recordings + "rec-2/refresh-upload-targets");
  ASSERT_TRUE(renewed["success"]) << renewed.dump();
  EXPECT_EQ(renewed["data"]["main_video"], left["main_video"]);
  // The part stored before the restart completes the upload as it is.
  ASSERT_TRUE(completeUpload(left["main_video"], recordings + "rec-2", leftEtag)["success"]);
  const auto secondObject = second.storage.objectFile(left["main_video"]["s3_key"]);
  ASSERT_TRUE(secondObject);
  EXPECT_EQ(files::readFile(*secondObject), "sent before the restart");
  EXPECT_NE(*secondObject, firstObject);
  EXPECT_EQ(send(HttpMethod::post, recordings + "start", "{}")["data"]["recording_id"], "rec-3");
  EXPECT_EQ(files::readFile(firstObject), "the first run's video");
  // Only digests of the tokens are kept.
  EXPECT_EQ(files::readFile(data / "sessions.json").find(token), std::string::npos);
}

}  // namespace
}  // namespace quendix
