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
    bool decodes = false;
    bool usable;
  };
  const Case cases[] = {
      {.name = "minimal answer", .change = [](json::Json&) {}, .decodes = true, .usable = true},
      {.name = "camera upload absent",
       .change = [](json::Json& d) { d.erase("camera_video_multipart"); },
       .decodes = true,
       .usable = true},
      {.name = "camera upload null",
       .change = [](json::Json& d) { d["camera_video_multipart"] = nullptr; },
       .decodes = true,
       .usable = true},
      {.name = "camera upload with empty members",
       .change = [](json::Json& d) { d["camera_video_multipart"] = handle("", "", ""); },
       .decodes = true,
       .usable = true},
      {.name = "no microphone or system audio targets",
       .change =
           [](json::Json& d) {
             d["upload_urls"].erase("microphone_audio");
             d["upload_urls"].erase("system_audio");
           },
       .decodes = true,
       .usable = true},
      {.name = "empty optional audio targets",
       .change = [](json::Json& d) { d["upload_urls"]["system_audio"] = target(""); },
       .decodes = true,
       .usable = true},
      {.name = "low-resolution upload without content type",
       .change = [](json::Json& d) { d["ai_inference_video_multipart"]["content_type"] = ""; },
       .decodes = true,
       .usable = false},
      {.name = "empty recording id",
       .change = [](json::Json& d) { d["recording_id"] = ""; },
       .decodes = true,
       .usable = false},
      {.name = "events target without expiry",
       .change = [](json::Json& d) { d["upload_urls"]["events"]["expires_at"] = ""; },
       .decodes = true,
       .usable = false},
      {.name = "recording id as a number",
       .change = [](json::Json& d) { d["recording_id"] = 42; },
       .usable = false},
      {.name = "team name as a number",
       .change = [](json::Json& d) { d["team_name"] = 7; },
       .usable = false},
      {.name = "main video missing",
       .change = [](json::Json& d) { d.erase("main_video"); },
       .usable = false},
      {.name = "main video null",
       .change = [](json::Json& d) { d["main_video"] = nullptr; },
       .usable = false},
      {.name = "segments target missing",
       .change = [](json::Json& d) { d["upload_urls"].erase("segments_manifest"); },
       .usable = false},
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
