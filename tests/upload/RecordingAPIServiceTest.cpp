#include <gtest/gtest.h>

#include "upload/records/MicrophoneOffset.h"
#include "upload/RecordingServiceFixture.h"

namespace quendix {
namespace {

using test::RecordingServiceFixture;
using Kind = MultipartUploadKind;

constexpr const char* kStartData = R"({"success":true,"message":"ok","data":{
  "recording_id":"rec-1",
  "main_video":{"upload_id":"u1","s3_key":"k1","content_type":"video/mp4"},
  "ai_inference_video_multipart":{"upload_id":"u2","s3_key":"k2","content_type":"video/mp4"},
  "upload_urls":{
    "audio":{"upload_url":"https://s.test/a","file_path":"a","expires_at":"e"},
    "events":{"upload_url":"https://s.test/e","file_path":"e","expires_at":"e"},
    "normalized_events":{"upload_url":"https://s.test/n","file_path":"n","expires_at":"e"},
    "segments_manifest":{"upload_url":"https://s.test/s","file_path":"s","expires_at":"e"}}}})";

class RecordingAPIServiceTest : public RecordingServiceFixture {};

TEST_F(RecordingAPIServiceTest, StartBodyCarriesTheSettingsBuildAndHandOff) {
  struct Case {
    const char* name;
    std::string buildNumber;
    std::optional<std::int64_t> version;
  };
  const Case cases[] = {
      {"plain number", "42", 42},       {"leading plus", "+7", 7},
      {"negative", "-3", -3},           {"dotted", "1.2", std::nullopt},
      {"empty", "", std::nullopt},      {"beyond 64 bits", "99999999999999999999", std::nullopt},
      {"letters", "12a", std::nullopt}, {"sign alone", "+", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buildNumber.set(c.buildNumber);
    const auto body = service->startBody("screen", "display", std::nullopt);
    if (c.version) {
      EXPECT_EQ(body.at("version"), *c.version);
    } else {
      EXPECT_FALSE(body.contains("version"));
    }
  }

  buildNumber.set("42");
  version.set(std::nullopt);
  systemAudio.set(true);
  const auto body = service->startBody("screen", "window", std::nullopt);
  EXPECT_EQ(body, json::Json({{"recording_type", "screen"},
                              {"recording_type_details", "window"},
                              {"environment", "production"},
                              {"os", "mac"},
                              {"app_version", "0.0.0"},
                              {"version", 42},
                              {"microphone_enabled", true},
                              {"camera_enabled", false},
                              {"system_audio_enabled", true}}));
  EXPECT_TRUE(log.lines("Including project_id").empty());

  handOffProject.set("proj-7");
  EXPECT_EQ(service->startBody("screen", "window", std::nullopt).at("project_id"), "proj-7");
  EXPECT_EQ(log.lines("Including project_id in v2 recording start: proj-7").size(), 1u);
}

TEST_F(RecordingAPIServiceTest, StartExtraParametersReplaceComputedKeys) {
  camera.set(true);
  const RecordingAPIService::ExtraParameters extra{
      {"camera_enabled", false}, {"os", "ipados"}, {"device", {{"model", "iPad"}}}};
  const auto body = service->startBody("device", "ipad", extra);
  EXPECT_EQ(body.at("camera_enabled"), false);
  EXPECT_EQ(body.at("os"), "ipados");
  EXPECT_EQ(body.at("device").at("model"), "iPad");
}

TEST_F(RecordingAPIServiceTest, StartSendsToTheTeamPathAndLogsTheStart) {
  answer(200, kStartData);
  const auto data =
      run<StartRecordingData>([&] { return service->start("team 1/x", "screen", "display"); });
  EXPECT_EQ(data.recording_id, "rec-1");
  const auto request = lastRequest();
  EXPECT_EQ(request.method, HttpMethod::post);
  EXPECT_EQ(request.url, "https://service.test/api/app/team/team%201%2Fx/recording/v2/start");
  EXPECT_EQ(request.headers.value("Authorization"), "Bearer access-token");
  EXPECT_EQ(log.lines("Starting v2 recording: type=screen, details=display, os=mac, "
                      "appVersion=2.4.1, buildNumber=42")
                .size(),
            1u);
}

// How each call judges the answers of the service.
TEST_F(RecordingAPIServiceTest, CallsJudgeEnvelopesByTheirRules) {
  using Call = std::function<void(RecordingAPIService&)>;
  const Call start = [](auto& s) { s.start("t", "screen", "display"); };
  const Call restart = [](auto& s) { s.restart("t", "r"); };
  const Call cancel = [](auto& s) { s.cancel("t", "r"); };
  const Call partUrls = [](auto& s) {
    s.requestMultipartPartUrls(Kind::mainVideo, "t", "r", "u", "k", {1});
  };
  const Call completeMultipart = [](auto& s) {
    s.completeMultipart(Kind::mainVideo, "t", "r", "u", "k", {{1, "\"e\""}});
  };
  const Call refresh = [](auto& s) { s.refreshUploadTargets("t", "r"); };
  const Call complete = [](auto& s) { s.complete("t", "r", {}); };
  struct Case {
    const char* name;
    Call call;
    int status;
    std::string body;
    std::optional<APIError> error;  // none: success
  };
  const std::string usableStartWithoutCamera = kStartData;
  const Case cases[] = {
      {"start success without camera", start, 200, usableStartWithoutCamera, std::nullopt},
      {"start success false", start, 200, R"({"success":false,"message":"Workspace is full"})",
       APIError::serverError("Workspace is full")},
      {"start without data", start, 200, R"({"success":true})",
       APIError::serverError("Could not start recording - invalid response")},
      {"start unusable data keeps the message", start, 200,
       R"({"success":true,"message":"Half ready","data":{"recording_id":"",
          "main_video":{"upload_id":"u","s3_key":"k","content_type":"v"},
          "ai_inference_video_multipart":{"upload_id":"u","s3_key":"k","content_type":"v"},
          "upload_urls":{"audio":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "events":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "normalized_events":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "segments_manifest":{"upload_url":"a","file_path":"a","expires_at":"e"}}}})",
       APIError::serverError("Half ready")},
      {"start with an empty message", start, 200, R"({"success":false,"message":""})",
       APIError::serverError("")},
      {"start refused by status", start, 400, R"({"message":"Bad type"})",
       APIError::badRequest("Bad type")},
      {"restart success", restart, 200, R"({"success":true})", std::nullopt},
      {"restart success false", restart, 200, R"({"success":false})",
       APIError::serverError("Request failed")},
      {"cancel success false", cancel, 200, R"({"success":false})",
       APIError::serverError("Failed to cancel recording")},
      {"cancel with message", cancel, 200, R"({"success":false,"message":"Already gone"})",
       APIError::serverError("Already gone")},
      {"part URLs without data", partUrls, 200, R"({"success":true})",
       APIError::serverError("Failed to mint part URLs")},
      {"part URLs empty list", partUrls, 200, R"({"success":true,"data":{"parts":[],"count":0}})",
       std::nullopt},
      {"complete multipart refused", completeMultipart, 200, R"({"success":false})",
       APIError::serverError("Failed to complete multipart upload")},
      {"complete multipart without data", completeMultipart, 200, R"({"success":true})",
       std::nullopt},
      {"refresh without data", refresh, 200, R"({"success":true,"message":"Expired"})",
       APIError::serverError("Expired")},
      {"refresh without camera", refresh, 200,
       R"({"success":true,"data":{
          "main_video":{"upload_id":"u","s3_key":"k","content_type":"v"},
          "ai_inference_video_multipart":{"upload_id":"u","s3_key":"k","content_type":"v"},
          "upload_urls":{"audio":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "events":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "normalized_events":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "segments_manifest":{"upload_url":"a","file_path":"a","expires_at":"e"}}}})",
       std::nullopt},
      {"refresh unusable", refresh, 200,
       R"({"success":true,"data":{
          "main_video":{"upload_id":"","s3_key":"k","content_type":"v"},
          "ai_inference_video_multipart":{"upload_id":"u","s3_key":"k","content_type":"v"},
          "upload_urls":{"audio":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "events":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "normalized_events":{"upload_url":"a","file_path":"a","expires_at":"e"},
          "segments_manifest":{"upload_url":"a","file_path":"a","expires_at":"e"}}}})",
       APIError::serverError("Failed to refresh upload targets")},
      {"complete with empty editor address", complete, 200,
       R"({"success":true,"data":{"edit_url":""}})",
       APIError::serverError("Failed to complete recording")},
      {"complete with an address that does not parse", complete, 200,
       R"({"success":true,"message":"odd","data":{"edit_url":"not an address"}})",
       APIError::serverError("odd")},
      {"complete success false", complete, 200, R"({"success":false})",
       APIError::serverError("Failed to complete recording")},
      {"complete undecodable", complete, 200, R"({"success":true,"data":{"edit_url":5}})",
       APIError::decodingError(nullptr, std::nullopt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.status, c.body);
    std::optional<APIError> thrown;
    try {
      run<int>([&] {
        c.call(*service);
        return 0;
      });
    } catch (const APIError& e) {
      thrown = e;
    }
    if (!c.error) {
      EXPECT_FALSE(thrown.has_value()) << thrown->debugDescription();
    } else if (!thrown) {
      ADD_FAILURE() << "expected " << c.error->debugDescription();
    } else if (c.error->kind() == APIError::Kind::decodingError) {
      EXPECT_EQ(thrown->kind(), APIError::Kind::decodingError);
    } else {
      EXPECT_EQ(*thrown, *c.error) << thrown->debugDescription();
    }
  }
}

TEST_F(RecordingAPIServiceTest, CallsWithMissingIdsFailBeforeSending) {
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {"start", [&] { service->start("", "screen", "display"); }, "Team ID is required"},
      {"restart", [&] { service->restart("t", ""); }, "Team ID and recording ID are required"},
      {"cancel", [&] { service->cancel("", "r"); }, "Team ID and recording ID are required"},
      {"refresh", [&] { service->refreshUploadTargets("", ""); },
       "Team ID and recording ID are required"},
      {"complete multipart",
       [&] { service->completeMultipart(Kind::cameraVideo, "t", "r", "u", "k", {}); },
       "At least one uploaded part is required"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const APIError& e) {
      EXPECT_EQ(e, APIError::missingData(c.message));
    }
  }
  EXPECT_TRUE(service->requestMultipartPartUrls(Kind::mainVideo, "t", "r", "u", "k", {}).empty());
  EXPECT_EQ(json->sentCount(), 0u);
}

TEST_F(RecordingAPIServiceTest, PathsEncodeIdsAndNameTheVideo) {
  struct Case {
    const char* name;
    std::function<void()> call;
    HttpMethod method;
    std::string path;
  };
  const std::string base = "https://service.test/api/app/team/t%2F1/recording/v2/%2E%2E/";
  const Case cases[] = {
      {"restart", [&] { service->restart("t/1", ".."); }, HttpMethod::post, base + "restart"},
      {"cancel", [&] { service->cancel("t/1", ".."); }, HttpMethod::del, base + "cancel"},
      {"part URLs",
       [&] {
         service->requestMultipartPartUrls(Kind::aiInferenceVideo, "t/1", "..", "u", "k", {2});
       },
       HttpMethod::post, base + "ai-inference-video/part-urls"},
      {"complete multipart",
       [&] {
         service->completeMultipart(Kind::cameraVideo, "t/1", "..", "u", "k", {{1, "e"}});
       },
       HttpMethod::post, base + "camera-video/complete-multipart"},
      {"abort", [&] { service->abortMultipart(Kind::mainVideo, "t/1", "..", "u", "k"); },
       HttpMethod::post, base + "main-video/abort-multipart"},
      {"refresh", [&] { service->refreshUploadTargets("t/1", ".."); }, HttpMethod::post,
       base + "refresh-upload-targets"},
      {"complete", [&] { service->complete("t/1", "..", {}); }, HttpMethod::post,
       base + "complete"},
  };
  answer(200, R"({"success":true,"data":{"parts":[],"count":0}})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run<int>([&] {
        c.call();
        return 0;
      });
    } catch (const APIError&) {
      // Only the request matters here.
    }
    EXPECT_EQ(lastRequest().url, c.path);
    EXPECT_EQ(lastRequest().method, c.method);
  }
}

TEST_F(RecordingAPIServiceTest, MultipartBodiesListPartsInOrder) {
  answer(200, R"({"success":true,"data":{"parts":[
      {"part_number":2,"upload_url":"https://s.test/2","expires_at":"e"},
      {"part_number":1,"upload_url":"https://s.test/1","expires_at":"e"}],"count":9}})");
  const auto urls = run<std::vector<MainVideoPartUrl>>([&] {
    return service->requestMultipartPartUrls(Kind::mainVideo, "t", "r", "up", "key", {1, 2});
  });
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].part_number, 2);  // the service's order
  EXPECT_EQ(lastBody(),
            json::Json({{"upload_id", "up"}, {"s3_key", "key"}, {"part_numbers", {1, 2}}}));

  answer(200, R"({"success":true,"data":{"s3_key":"assembled"}})");
  const auto key = run<std::string>([&] {
    return service->completeMultipart(Kind::mainVideo, "t", "r", "up", "key",
                                      {{3, "\"c\""}, {1, "\"a\""}, {2, "\"b\""}});
  });
  EXPECT_EQ(key, "assembled");
  EXPECT_EQ(lastBody().at("parts"),
            json::Json::parse(R"([{"etag":"\"a\"","part_number":1},{"etag":"\"b\"","part_number":2},
                                  {"etag":"\"c\"","part_number":3}])"));

  answer(200, R"({"success":true})");
  EXPECT_EQ(run<std::string>([&] {
              return service->completeMultipart(Kind::mainVideo, "t", "r", "up", "key", {{1, "e"}});
            }),
            "key");
}

TEST_F(RecordingAPIServiceTest, UndecodableAnswersKeepNoPresignedQuery) {
  // "count" is missing: the answer does not decode, and the error keeps it.
  answer(200, R"({"success":true,"data":{"parts":[
      {"part_number":1,"upload_url":"https://s.test/1?X-Signature=TOPSECRET","expires_at":"e"}]}})");
  try {
    run<std::vector<MainVideoPartUrl>>([&] {
      return service->requestMultipartPartUrls(Kind::mainVideo, "t", "r", "u", "k", {1});
    });
    ADD_FAILURE() << "decoded";
  } catch (const APIError& e) {
    ASSERT_EQ(e.kind(), APIError::Kind::decodingError);
    ASSERT_TRUE(e.data().has_value());
    EXPECT_NE(e.data()->find(R"("upload_url":"https://s.test/1?[REDACTED]")"), std::string::npos)
        << *e.data();
    e.errorDescription();  // writes the error's log line, with a preview of the body
  }
  EXPECT_EQ(log.text().find("TOPSECRET"), std::string::npos);
}

TEST_F(RecordingAPIServiceTest, AbortIsBestEffort) {
  answer(500, R"({"message":"boom"})");
  EXPECT_NO_THROW(runAdvancing<int>([&] {
    service->abortMultipart(Kind::cameraVideo, "t", "r", "u-9", "k");
    return 0;
  }));
  EXPECT_EQ(json->sentCount(), 4u) << "the pipeline's own retries";
  EXPECT_EQ(log.lines("Best-effort abort of camera-video multipart upload failed: ").size(), 1u);

  answer(200, R"({"success":false})");
  run<int>([&] {
    service->abortMultipart(Kind::mainVideo, "t", "r", "u-9", "k");
    return 0;
  });
  EXPECT_EQ(log.lines("Aborted main-video multipart upload u-9").size(), 1u);
}

TEST_F(RecordingAPIServiceTest, CompleteBodyFollowsTheInput) {
  CompleteRecordingInput input;
  input.mainVideoS3Key = "main";
  input.eventsFilePath = "ev";
  input.normalizedEventsFilePath = "nev";
  input.segmentsManifestFilePath = "seg";
  input.durationMs = 61000;
  input.viewport = {1920, 1080, 2};

  struct Case {
    const char* name;
    std::function<void(CompleteRecordingInput&)> change;
    json::Json expectedExtra;                 // keys added to the base body
    std::vector<std::string> expectedAbsent;  // keys that must not be there
  };
  const Case cases[] = {
      {"only what is always sent",
       [](auto&) {},
       json::Json::object(),
       {"camera_video_file_path", "ai_inference_video_file_path", "microphone_offset_ms",
        "audio_file_path", "main_video_file_size_kb"}},
      {"sizes without paths",
       [](auto& i) {
         i.cameraVideoFileSizeKb = 12;
         i.aiInferenceVideoFileSizeKb = 3;
         i.mainVideoFileSizeKb = 1;
       },
       {{"camera_video_file_size_kb", 12},
        {"ai_inference_video_file_size_kb", 3},
        {"main_video_file_size_kb", 1}},
       {"camera_video_file_path", "ai_inference_video_file_path"}},
      {"paths and offset",
       [](auto& i) {
         i.audioFilePath = "au";
         i.systemAudioFilePath = "sys";
         i.cameraVideoFilePath = "cam";
         i.microphoneOffsetMs = -13;
       },
       {{"audio_file_path", "au"},
        {"system_audio_file_path", "sys"},
        {"camera_video_file_path", "cam"},
        {"microphone_offset_ms", -13}},
       {"audio_file_size_kb"}},
      {"extra parameters win",
       [](auto& i) {
         i.extraParameters =
             RecordingAPIService::ExtraParameters{{"duration", 5}, {"kind", "ipad"}};
       },
       {{"duration", 5}, {"kind", "ipad"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompleteRecordingInput changed = input;
    c.change(changed);
    json::Json expected{{"main_video_s3_key", "main"},
                        {"events_file_path", "ev"},
                        {"normalized_events_file_path", "nev"},
                        {"segments_manifest_file_path", "seg"},
                        {"duration", 61000},
                        {"viewport_dimensions", R"({"width":1920,"height":1080,"pixel_ratio":2})"}};
    expected.update(c.expectedExtra);
    const auto body = RecordingAPIService::completeBody(changed);
    EXPECT_EQ(body, expected);
    for (const auto& key : c.expectedAbsent) EXPECT_FALSE(body.contains(key)) << key;
  }
  EXPECT_EQ(RecordingAPIService::completeBody(CompleteRecordingInput{}).at("viewport_dimensions"),
            R"({"width":0,"height":0,"pixel_ratio":1})");
}

TEST_F(RecordingAPIServiceTest, CompleteShowsTheWorkspaceNoticeOnTheMainQueue) {
  answer(200, R"({"success":true,"data":{"edit_url":"https://app.test/e/1",
                  "workspace_notice":{"code":"moved"}}})");
  EXPECT_EQ(run<std::string>([&] { return service->complete("t", "r", {}); }),
            "https://app.test/e/1");
  answer(200, R"({"success":true,"data":{"edit_url":"https://app.test/e/2",
                  "workspace_notice":{"message":"Filed in Design"}}})");
  run<std::string>([&] { return service->complete("t", "r", {}); });
  answer(200, R"({"success":true,"data":{"edit_url":""}})");
  EXPECT_THROW(run<std::string>([&] { return service->complete("t", "r", {}); }), APIError);
  EXPECT_EQ(shownNotices.get(), (std::vector<std::optional<std::string>>{
                                    std::nullopt, std::string("Filed in Design")}));
}

TEST_F(RecordingAPIServiceTest, FailureReportIsCutAtTwoThousandCharacters) {
  const std::string combining = "e\xCC\x81";  // e + combining acute: one character
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::string message;
    std::string sent;
  };
  const Case cases[] = {
      {"2500 letters", std::string(2500, 'x'), std::string(2000, 'x')},
      {"exactly 2000", std::string(2000, 'y'), std::string(2000, 'y')},
      {"combining marks stay with their letter", repeat(combining, 2001), repeat(combining, 2000)},
      {"an emoji sequence is one character", std::string(1999, 'z') + family + family,
       std::string(1999, 'z') + family},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = json->sentCount();
    service->reportFailure("t", "r", c.message, "upload", "line 1\nline 2");
    ASSERT_TRUE(json->waitForSent(before + 1));
    const auto body = lastBody();
    EXPECT_EQ(body.at("error_message"), c.sent);
    EXPECT_EQ(body.at("error_phase"), "upload");
    EXPECT_EQ(body.at("log_data"), "line 1\nline 2");
    EXPECT_EQ(body.at("app_version"), "2.4.1");
    EXPECT_EQ(body.at("os"), "mac");
    EXPECT_EQ(lastRequest().url,
              "https://service.test/api/app/team/t/recording/v2/r/report-failure");
  }

  const std::size_t sent = json->sentCount();
  service->reportFailure("t", "r", "short");
  ASSERT_TRUE(json->waitForSent(sent + 1));
  EXPECT_FALSE(lastBody().contains("error_phase"));
  EXPECT_FALSE(lastBody().contains("log_data"));
  service->reportFailure("", "r", "short");
  service->reportFailure("t", "", "short");
  EXPECT_EQ(json->sentCount(), sent + 1);
  loop.runPending();
}

TEST(MicrophoneOffset, RoundsToWholeMillisecondsHalvesAwayFromZero) {
  struct Case {
    std::optional<double> seconds;
    std::optional<std::int64_t> milliseconds;
  };
  const Case cases[] = {
      {0.0125, 13},
      {-0.0125, -13},
      {0.0124, 12},
      {0.0005, 1},
      {0.0, 0},
      {std::nullopt, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {1e300, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(microphoneOffsetMilliseconds(c.seconds), c.milliseconds)
        << (c.seconds ? std::to_string(*c.seconds) : "none");
  }
}

}  // namespace
}  // namespace quendix
