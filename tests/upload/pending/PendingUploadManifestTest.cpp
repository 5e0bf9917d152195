#include <gtest/gtest.h>

#include "foundation/Json.h"
#include "support/NestedJson.h"
#include "upload/pending/PendingUploadManifest.h"

namespace quendix {
namespace {

using Date = std::chrono::system_clock::time_point;
constexpr std::int64_t kMarch1st = 1'740'824'130;  // 2025-03-01T10:15:30Z

PendingUploadManifest minimal() {
  PendingUploadManifest m;
  m.recordingId = "rec-1";
  m.teamId = "team-9";
  m.createdAt = Date(std::chrono::seconds(kMarch1st));
  m.videoFile = "video.mp4";
  m.microphoneWasEnabled = true;
  return m;
}

TEST(PendingUploadManifestTest, AMinimalManifestHasOnlyTheRequiredKeys) {
  const json::Json written = json::parse(minimal().encode());
  EXPECT_EQ(written, json::parse(R"({"version":1,"recordingId":"rec-1","teamId":"team-9",
      "createdAt":"2025-03-01T10:15:30Z","videoFile":"video.mp4",
      "rawEventsFile":"raw-events.json","microphoneWasEnabled":true})"));
  EXPECT_EQ(PendingUploadManifest::decode(minimal().encode()), minimal());
}

TEST(PendingUploadManifestTest, EveryFieldSurvivesTheRoundTrip) {
  PendingUploadManifest m = minimal();
  m.userId = "user-3";
  m.spokenAudioFile = "spoken-audio.m4a";
  m.microphoneAudioFile = "microphone-audio.m4a";
  m.systemAudioFile = "system-audio.m4a";
  m.aiInferenceVideoFile = "ai-inference.mp4";
  m.cameraVideoFile = "camera.mp4";
  m.viewport = ViewportDimensions{1920, 1080, 2};
  m.lastError = "The network connection was lost.";
  m.recoveredAfterCrash = true;
  m.microphoneOffsetSeconds = 0.0125;
  m.awaitingDecisionReason = "Your disk is almost full";
  const std::string extra = R"({"a":1})";
  m.extraCompleteParametersJSON = std::vector<std::uint8_t>(extra.begin(), extra.end());

  const std::string text = m.encode();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find(": "), std::string::npos) << "compact";
  const json::Json written = json::parse(text);
  EXPECT_EQ(written["extraCompleteParametersJSON"], "eyJhIjoxfQ==");  // Base64 of {"a":1}
  EXPECT_EQ(written["viewport"], json::parse(R"({"width":1920,"height":1080,"pixel_ratio":2})"));
  EXPECT_EQ(PendingUploadManifest::decode(text), m);
}

TEST(PendingUploadManifestTest, DatesAreWrittenInWholeSecondsAndFalseIsNeverWritten) {
  PendingUploadManifest m = minimal();
  m.createdAt += std::chrono::milliseconds(250);
  m.recoveredAfterCrash = false;
  const json::Json written = json::parse(m.encode());
  EXPECT_EQ(written["createdAt"], "2025-03-01T10:15:30Z");
  EXPECT_FALSE(written.contains("recoveredAfterCrash"));
  const auto read = PendingUploadManifest::decode(m.encode());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->createdAt, Date(std::chrono::seconds(kMarch1st)));
}

json::Json minimalJson() {
  return json::parse(minimal().encode());
}

TEST(PendingUploadManifestTest, ReadsLeniently) {
  struct Case {
    const char* what;
    std::function<void(json::Json&)> change;
    std::function<void(const PendingUploadManifest&)> check;
  };
  const Case cases[] = {
      {"another version", [](json::Json& j) { j["version"] = 2; },
       [](const PendingUploadManifest& m) { EXPECT_EQ(m.version, 2); }},
      {"null optionals",
       [](json::Json& j) {
         j["userId"] = nullptr;
         j["lastError"] = nullptr;
         j["viewport"] = nullptr;
       },
       [](const PendingUploadManifest& m) {
         EXPECT_FALSE(m.userId);
         EXPECT_FALSE(m.lastError);
         EXPECT_FALSE(m.viewport);
       }},
      {"unknown keys",
       [](json::Json& j) {
         j["futureField"] = {1, 2};
       },
       [](const PendingUploadManifest& m) { EXPECT_EQ(m.recordingId, "rec-1"); }},
      {"integer offset", [](json::Json& j) { j["microphoneOffsetSeconds"] = 1; },
       [](const PendingUploadManifest& m) { EXPECT_EQ(m.microphoneOffsetSeconds, 1.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json::Json j = minimalJson();
    c.change(j);
    const auto read = PendingUploadManifest::decode(j.dump());
    ASSERT_TRUE(read);
    c.check(*read);
  }
}

TEST(PendingUploadManifestTest, UnreadableManifests) {
  struct Case {
    const char* what;
    std::function<void(json::Json&)> change;
  };
  const Case cases[] = {
      {"no rawEventsFile", [](json::Json& j) { j.erase("rawEventsFile"); }},
      {"no videoFile", [](json::Json& j) { j.erase("videoFile"); }},
      {"no version", [](json::Json& j) { j.erase("version"); }},
      {"no microphone flag", [](json::Json& j) { j.erase("microphoneWasEnabled"); }},
      {"null team", [](json::Json& j) { j["teamId"] = nullptr; }},
      {"fractional seconds", [](json::Json& j) { j["createdAt"] = "2025-03-01T10:15:30.250Z"; }},
      {"an offset", [](json::Json& j) { j["createdAt"] = "2025-03-01T11:15:30+01:00"; }},
      {"a date that is no date", [](json::Json& j) { j["createdAt"] = "2025-13-45T10:15:30Z"; }},
      {"version as text", [](json::Json& j) { j["version"] = "1"; }},
      {"flag as text", [](json::Json& j) { j["microphoneWasEnabled"] = "true"; }},
      {"video name as number", [](json::Json& j) { j["videoFile"] = 3; }},
      {"incomplete viewport",
       [](json::Json& j) {
         j["viewport"] = {{"width", 3}};
       }},
      {"recovered as number", [](json::Json& j) { j["recoveredAfterCrash"] = 1; }},
      {"offset as text", [](json::Json& j) { j["microphoneOffsetSeconds"] = "0.5"; }},
      {"extra parameters not Base64",
       [](json::Json& j) { j["extraCompleteParametersJSON"] = "*"; }},
      // Unknown keys are read past, but not one nested past the depth limit.
      {"nested past the depth limit",
       [](json::Json& j) { j["unknown"] = json::Json::parse(test::tooDeepArrays()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json::Json j = minimalJson();
    c.change(j);
    EXPECT_FALSE(PendingUploadManifest::decode(j.dump()));
  }
  for (const char* text : {"", "not json", "[]", "null", "{\"version\":1"}) {
    EXPECT_FALSE(PendingUploadManifest::decode(text)) << text;
  }
}

}  // namespace
}  // namespace quendix
