#include <gtest/gtest.h>

#include "api/APIResponse.h"
#include "api/JsonDecoding.h"
#include "upload/records/MainVideoPartUrlsData.h"
#include "upload/records/RefreshUploadTargetsData.h"
#include "upload/records/StartRecordingData.h"
#include "upload/records/UploadedPart.h"

namespace quendix {
namespace {

json::Json handle(const char* id = "u-1", const char* key = "k/1", const char* type = "video/mp4") {
  return {{"upload_id", id}, {"s3_key", key}, {"content_type", type}};
}
json::Json target(const char* url = "https://s.test/a?Signature=x") {
  return {{"upload_url", url}, {"file_path", "p/a"}, {"expires_at", "2030-01-01T00:00:00Z"}};
}
json::Json companions() {
  return {{"audio", target()},
          {"events", target()},
          {"normalized_events", target()},
          {"segments_manifest", target()}};
}
json::Json startData() {
  return {{"recording_id", "rec-1"},
          {"main_video", handle()},
          {"ai_inference_video_multipart", handle("u-2", "k/2")},
          {"upload_urls", companions()}};
}

TEST(StartRecordingData, DecodesAndJudgesUsabilityByItsRules) {
  struct Case {
    const char* name;
    std::function<void(json::Json&)> change;
    bool decodes;
    bool usable;
  };
  const Case cases[] = {
      {"minimal answer", [](json::Json&) {}, true, true},
      {"camera upload absent", [](json::Json& d) { d.erase("camera_video_multipart"); }, true,
       true},
      {"camera upload null", [](json::Json& d) { d["camera_video_multipart"] = nullptr; }, true,
       true},
      {"camera upload with empty members",
       [](json::Json& d) { d["camera_video_multipart"] = handle("", "", ""); }, true, true},
      {"no microphone or system audio targets",
       [](json::Json& d) {
         d["upload_urls"].erase("microphone_audio");
         d["upload_urls"].erase("system_audio");
       },
       true, true},
      {"empty optional audio targets",
       [](json::Json& d) { d["upload_urls"]["system_audio"] = target(""); }, true, true},
      {"low-resolution upload without content type",
       [](json::Json& d) { d["ai_inference_video_multipart"]["content_type"] = ""; }, true, false},
      {"empty recording id", [](json::Json& d) { d["recording_id"] = ""; }, true, false},
      {"events target without expiry",
       [](json::Json& d) { d["upload_urls"]["events"]["expires_at"] = ""; }, true, false},
      {"recording id as a number", [](json::Json& d) { d["recording_id"] = 42; }, false, false},
      {"team name as a number", [](json::Json& d) { d["team_name"] = 7; }, false, false},
      {"main video missing", [](json::Json& d) { d.erase("main_video"); }, false, false},
      {"main video null", [](json::Json& d) { d["main_video"] = nullptr; }, false, false},
      {"segments target missing",
       [](json::Json& d) { d["upload_urls"].erase("segments_manifest"); }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json::Json data = startData();
    c.change(data);
    if (!c.decodes) {
      EXPECT_THROW(StartRecordingData::fromJson(data), JsonDecodingError);
      continue;
    }
    const auto decoded = StartRecordingData::fromJson(data);
    EXPECT_EQ(decoded.isUsable(), c.usable);
  }
}

TEST(StartRecordingData, KeepsOptionalMembersAsTheyCome) {
  json::Json data = startData();
  data["workspace_notice"] = json::Json::object();
  data["team_public_id"] = "team-9";
  data["capture_source"] = nullptr;
  data["upload_urls"]["microphone_audio"] = target("https://s.test/mic");
  const auto decoded = StartRecordingData::fromJson(data);
  ASSERT_TRUE(decoded.workspace_notice.has_value());
  EXPECT_FALSE(decoded.workspace_notice->code.has_value());
  EXPECT_FALSE(decoded.workspace_notice->message.has_value());
  EXPECT_EQ(decoded.team_public_id, "team-9");
  EXPECT_FALSE(decoded.capture_source.has_value());
  ASSERT_TRUE(decoded.upload_urls.microphone_audio.has_value());
  EXPECT_EQ(decoded.upload_urls.microphone_audio->upload_url, "https://s.test/mic");
  EXPECT_EQ(decoded, StartRecordingData::fromJson(data));
  json::Json other = data;
  other["workspace_notice"]["message"] = "Filed elsewhere";
  EXPECT_NE(decoded, StartRecordingData::fromJson(other));
}

TEST(StartRecordingData, DecodesInsideTheEnvelope) {
  const auto envelope = decodeJsonBody<APIResponse<StartRecordingData>>(
      json::dumpCompact({{"success", true}, {"data", startData()}}));
  ASSERT_TRUE(envelope.data.has_value());
  EXPECT_EQ(envelope.data->recording_id, "rec-1");
  EXPECT_THROW(decodeJsonBody<APIResponse<StartRecordingData>>(
                   json::dumpCompact({{"success", true}, {"data", {{"recording_id", 1}}}})),
               JsonDecodingError);
}

TEST(RefreshUploadTargetsData, IgnoresTheCameraUploadForUsability) {
  json::Json data = startData();
  data.erase("recording_id");
  auto decoded = RefreshUploadTargetsData::fromJson(data);
  EXPECT_TRUE(decoded.isUsable());
  EXPECT_FALSE(decoded.camera_video_multipart.has_value());
  data["main_video"]["upload_id"] = "";
  EXPECT_FALSE(RefreshUploadTargetsData::fromJson(data).isUsable());
}

TEST(MainVideoPartUrlsData, KeepsPartsAndCountUnchangedWhenTheyDisagree) {
  const json::Json data{
      {"parts",
       {{{"part_number", 3}, {"upload_url", "https://s.test/3"}, {"expires_at", "x"}},
        {{"part_number", 1}, {"upload_url", "https://s.test/1"}, {"expires_at", "y"}}}},
      {"count", 5}};
  const auto decoded = MainVideoPartUrlsData::fromJson(data);
  ASSERT_EQ(decoded.parts.size(), 2u);
  EXPECT_EQ(decoded.parts[0].part_number, 3);
  EXPECT_EQ(decoded.parts[1].upload_url, "https://s.test/1");
  EXPECT_EQ(decoded.count, 5);
  EXPECT_THROW(MainVideoPartUrlsData::fromJson({{"count", 0}}), JsonDecodingError);
  EXPECT_THROW(MainVideoPartUrlsData::fromJson({{"parts", json::Json::array()}}),
               JsonDecodingError);
}

TEST(UploadedPart, EncodesExactlyItsNumberAndTheETagAsReceived) {
  const UploadedPart part{7, "\"abc\""};
  EXPECT_EQ(json::dumpCompact(part.toJson()), R"({"etag":"\"abc\"","part_number":7})");
}

}  // namespace
}  // namespace quendix
