#include <gtest/gtest.h>

#include "upload/completion/CompletionFixture.h"

namespace quendix {
namespace {

using test::CompletionTest;

class CompanionUploadTest : public CompletionTest {
 protected:
  RecordingCompletion::CompanionFiles writeJson() {
    return completion.writeCompanionFiles(completion.resolveContext(video, *makeContext()), 12'500);
  }
  std::vector<double> reported() {
    std::vector<double> out;
    for (const auto& [fraction, text] : progress) out.push_back(fraction);
    return out;
  }
  CompletionProgressPresenter presenter{
      [this](double fraction, const std::string& text) { progress.emplace_back(fraction, text); }};
};

TEST_F(CompanionUploadTest, ThreeJsonFilesMakeStepsOfOneFifteenth) {
  const auto files = writeJson();
  const auto urls = *targets().companionUrls;
  const auto uploaded = completion.uploadCompanionFiles(std::nullopt, std::nullopt, std::nullopt,
                                                        files, urls, false, presenter, 0.2, 0.4);
  EXPECT_FALSE(uploaded.spokenAudio);
  const auto values = reported();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 0.2 + 1.0 / 15, 1e-12);
  EXPECT_NEAR(values[1], 0.2 + 2.0 / 15, 1e-12);
  EXPECT_NEAR(values[2], 0.4, 1e-12);
  for (const auto& [fraction, text] : progress) EXPECT_EQ(text, "Syncing recording metadata...");
  auto puts = uploads.puts();
  std::sort(puts.begin(), puts.end());
  EXPECT_EQ(puts, (std::vector<std::string>{
                      "events.json -> recordings/rec-1/events.json as application/json",
                      "normalized-events.json -> recordings/rec-1/normalized-events.json as "
                      "application/json",
                      "segments.json -> recordings/rec-1/segments.json as application/json"}));
}

TEST_F(CompanionUploadTest, SixFilesMakeStepsOfOneThirtieth) {
  const auto files = writeJson();
  const auto system = media("system-audio.m4a", 2000);
  const auto uploaded = completion.uploadCompanionFiles(
      media("spoken.m4a", 2000), media("microphone.m4a", 2000), system, files,
      *targets().companionUrls, true, presenter, 0.2, 0.4);
  EXPECT_TRUE(uploaded.spokenAudio && uploaded.microphoneAudio && uploaded.systemAudio);
  const auto values = reported();
  ASSERT_EQ(values.size(), 6u);
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(values[n - 1], 0.2 + n / 30.0, 1e-12) << n;
  const auto puts = uploads.puts();
  EXPECT_EQ(std::count_if(puts.begin(), puts.end(),
                          [](const std::string& p) { return p.ends_with(" as audio/mp4"); }),
            3);
}

TEST_F(CompanionUploadTest, MissingOptionalAudioIsSkippedAndTheRunGoesOn) {
  const auto files = writeJson();
  auto urls = *targets().companionUrls;
  urls.system_audio.reset();
  const auto uploaded = completion.uploadCompanionFiles(
      folder() / "spoken-gone.m4a", media("microphone.m4a", 2000), media("system-audio.m4a", 2000),
      files, urls, true, presenter, 0.2, 0.4);
  EXPECT_FALSE(uploaded.spokenAudio);
  EXPECT_TRUE(uploaded.microphoneAudio);
  EXPECT_FALSE(uploaded.systemAudio);
  EXPECT_EQ(uploads.puts().size(), 4u);
}

TEST_F(CompanionUploadTest, OneFailureEndsTheStepWithThatErrorAfterTheOthersEnded) {
  const auto files = writeJson();
  uploads.failPut("segments.json", "S3 PUT failed with status 403");
  try {
    completion.uploadCompanionFiles(media("spoken.m4a", 2000), media("microphone.m4a", 2000),
                                    media("system-audio.m4a", 2000), files,
                                    *targets().companionUrls, true, presenter, 0.2, 0.4);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.errorDescription(), "S3 PUT failed with status 403");
  }
  // Every upload was started and has ended by now; none reports after the failure.
  EXPECT_EQ(uploads.puts().size(), 6u);
  EXPECT_LT(progress.size(), 6u);
}

TEST_F(CompanionUploadTest, TheMicrophoneRuleIsAppliedAgainBeforeAnyUpload) {
  const auto files = writeJson();
  EXPECT_THROW(
      completion.uploadCompanionFiles(media("spoken.m4a", 2000), std::nullopt, std::nullopt, files,
                                      *targets().companionUrls, true, presenter, 0.2, 0.4),
      RecordingManagerError);
  EXPECT_TRUE(uploads.puts().empty());
}

TEST_F(CompanionUploadTest, JsonFilesAreReplacedOnARepeatedRun) {
  const auto first = writeJson();
  EXPECT_EQ(first.eventsUrl, folder() / "events.json");
  EXPECT_EQ(first.normalizedEventsUrl, folder() / "normalized-events.json");
  EXPECT_EQ(first.segmentsManifestUrl, folder() / "segments.json");
  std::ofstream(first.eventsUrl) << "stale";
  writeJson();
  EXPECT_EQ(files::readFile(first.eventsUrl), "[]");
}

}  // namespace
}  // namespace quendix
