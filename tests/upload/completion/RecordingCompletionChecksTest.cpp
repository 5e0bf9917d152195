#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_session/RecordingManagerError.h"
#include "upload/completion/CompletionFixture.h"

namespace quendix {
namespace {

using Kind = RecordingManagerError::Kind;
using test::CompletionTest;

// Runs `body` and returns the RecordingManagerError it threw.
template <typename F>
std::optional<RecordingManagerError> errorOf(F&& body) {
  try {
    body();
  } catch (const RecordingManagerError& error) {
    return error;
  }
  return std::nullopt;
}

TEST_F(CompletionTest, ResolvingTheContextChecksTheTargets) {
  struct Case {
    const char* what;
    std::function<void(RecordingUploadContext::Targets&)> change;
    std::optional<Kind> kind;
    std::string message;
  };
  const Case cases[] = {
      {"all usable", {}, std::nullopt, ""},
      {"no main handle", [](auto& t) { t.mainVideo.reset(); }, Kind::invalidConfiguration,
       "Main video multipart upload handle missing — was /recording/v2/start ever called?"},
      {"main handle without key", [](auto& t) { t.mainVideo->s3_key.clear(); },
       Kind::invalidConfiguration,
       "Main video multipart upload handle missing — was /recording/v2/start ever called?"},
      {"no companion URLs", [](auto& t) { t.companionUrls.reset(); }, Kind::invalidConfiguration,
       "Companion upload URLs missing — was /recording/v2/start ever called?"},
      {"events URL expired", [](auto& t) { t.companionUrls->events.expires_at.clear(); },
       Kind::invalidConfiguration,
       "Companion upload URLs missing — was /recording/v2/start ever called?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = targets();
    if (c.change) c.change(t);
    const auto context = makeContext({}, t);
    const auto error = errorOf([&] { completion.resolveContext(video, *context); });
    ASSERT_EQ(error.has_value(), c.kind.has_value());
    if (error) {
      EXPECT_EQ(error->kind(), *c.kind);
      EXPECT_EQ(error->detail(), c.message);
    }
  }

  const auto missing =
      errorOf([&] { completion.resolveContext(folder() / "gone.mp4", *makeContext()); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind(), Kind::fileOperationFailed);
  EXPECT_EQ(missing->detail(),
            "Video file does not exist at path: " + (folder() / "gone.mp4").string());
}

TEST_F(CompletionTest, AnUnusableAiHandleIsLeftOutAndTheCameraHandleTakenAsItIs) {
  auto t = targets();
  t.aiInferenceVideo->upload_id.clear();
  t.cameraVideo->content_type.clear();
  const auto resolved = completion.resolveContext(video, *makeContext({}, t));
  EXPECT_FALSE(resolved.aiInferenceMultipart);
  EXPECT_EQ(resolved.cameraMultipart, t.cameraVideo);
  EXPECT_EQ(resolved.multipart, *t.mainVideo);
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): AI inference multipart handle missing — uploading without the AI "
      "track"));
}

TEST_F(CompletionTest, TheMicrophoneCompanionRule) {
  const auto spoken = media("spoken.m4a", 5000);
  const auto good = media("microphone.m4a", 1024);
  const auto small = media("small.m4a", 1023);
  const auto gone = folder() / "gone.m4a";
  const std::string incomplete =
      "Microphone was enabled for this recording but dual-track audio companions are incomplete.";
  struct Case {
    const char* what;
    bool enabled = false;
    std::optional<std::filesystem::path> spoken = std::nullopt;
    std::optional<std::filesystem::path> microphone = std::nullopt;
    bool withPresign = false;
    std::optional<Kind> kind = std::nullopt;
    std::string message;
  };
  const Case cases[] = {
      {.what = "enabled, both",
       .enabled = true,
       .spoken = spoken,
       .microphone = good,
       .withPresign = true,
       .message = ""},
      {.what = "enabled, no spoken",
       .enabled = true,
       .microphone = good,
       .withPresign = true,
       .kind = Kind::recordingCompletionFailed,
       .message = incomplete},
      {.what = "enabled, no microphone",
       .enabled = true,
       .spoken = spoken,
       .withPresign = true,
       .kind = Kind::recordingCompletionFailed,
       .message = incomplete},
      {.what = "disabled, neither", .message = ""},
      {.what = "disabled, spoken only",
       .spoken = spoken,
       .withPresign = true,
       .kind = Kind::recordingCompletionFailed,
       .message =
           "Microphone audio is missing while spoken audio was produced. Dual-track audio requires "
           "both companions."},
      {.what = "disabled, microphone only, still checked",
       .microphone = small,
       .withPresign = true,
       .kind = Kind::recordingCompletionFailed,
       .message = "Microphone audio file is empty or incomplete (1023 bytes). The recording cannot "
                  "complete "
                  "without valid microphone audio."},
      {.what = "1024 bytes without presign",
       .enabled = true,
       .spoken = spoken,
       .microphone = good,
       .kind = Kind::recordingCompletionFailed,
       .message =
           "Microphone upload URL is missing. The recording cannot complete without uploading "
           "microphone audio."},
      {.what = "missing on disk",
       .enabled = true,
       .spoken = spoken,
       .microphone = gone,
       .withPresign = true,
       .kind = Kind::fileOperationFailed,
       .message = "Microphone audio file does not exist at path: " + gone.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto urls = *targets().companionUrls;
    if (!c.withPresign) urls.microphone_audio.reset();
    const auto error = errorOf([&] {
      completion.enforceMicrophoneCompanionRequirement(c.spoken, c.microphone, urls, c.enabled);
    });
    ASSERT_EQ(error.has_value(), c.kind.has_value());
    if (error) {
      EXPECT_EQ(error->kind(), *c.kind);
      EXPECT_EQ(error->detail(), c.message);
    }
  }
  EXPECT_TRUE(log.find("RecordingCompletion(v2): microphone companion too small — path=" +
                       small.string() + " size=1023B min=1024B presign=true"));
  EXPECT_TRUE(log.find("RecordingCompletion(v2): mic session incomplete — spoken=none microphone=" +
                       good.string() + " size=n/a presign=true"));
}

TEST_F(CompletionTest, DurationsAreWholeMillisecondsOfAFinitePositiveTime) {
  struct Case {
    double seconds;
    std::optional<std::int64_t> ms;
    std::string text;
  };
  const Case cases[] = {
      {2.5, 2500, ""},
      {2.9999, 2999, ""},
      {0.0001, 0, ""},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt, "nan"},
      {0.0, std::nullopt, "0"},
      {-1.5, std::nullopt, "-1.5"},
      {std::numeric_limits<double>::infinity(), std::nullopt, "inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    durations->setDuration(video, c.seconds);
    if (c.ms) {
      EXPECT_EQ(completion.videoDurationMs(video), *c.ms);
      continue;
    }
    const auto error = errorOf([&] { completion.videoDurationMs(video); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::invalidConfiguration);
    EXPECT_EQ(error->detail(), "Video duration is invalid: " + c.text);
  }
  // An error of the reading itself comes through as it is.
  try {
    completion.videoDurationMs(folder() / "unknown.mp4");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(dynamic_cast<const RecordingManagerError*>(&error), nullptr);
    EXPECT_NE(error.errorDescription().find("unknown.mp4"), std::string::npos);
  }
}

TEST_F(CompletionTest, TheServersSixtyMinuteLimit) {
  EXPECT_EQ(RecordingCompletion::durationWithinServerLimit(3'600'000), 3'600'000);
  EXPECT_FALSE(log.find("just over"));
  EXPECT_EQ(RecordingCompletion::durationWithinServerLimit(3'600'001), 3'600'000);
  EXPECT_EQ(RecordingCompletion::durationWithinServerLimit(3'610'000), 3'600'000);
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): duration 3610000ms is just over the 60-minute limit — reporting "
      "3600000ms"));
  EXPECT_EQ(log.count("just over the 60-minute limit"), 2u);
  const auto error = errorOf([] { RecordingCompletion::durationWithinServerLimit(3'610'001); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::recordingCompletionFailed);
  EXPECT_EQ(error->detail(),
            "This recording is longer than 60 minutes, the most Quendix can accept.");
}

TEST_F(CompletionTest, FileSizesInKilobytesAreAtLeastOne) {
  const std::pair<std::size_t, std::int64_t> cases[] = {{0, 1},    {100, 1},  {2047, 1},
                                                        {2048, 2}, {5000, 4}, {1'048'576, 1024}};
  for (const auto& [bytes, kb] : cases) {
    EXPECT_EQ(RecordingCompletion::fileSizeKB(media("sized", bytes)), kb) << bytes;
  }
  EXPECT_FALSE(RecordingCompletion::fileSizeKB(folder() / "nothing"));
}

TEST_F(CompletionTest, TheCompleteInputNamesOnlyWhatWasUploaded) {
  const auto camera = media("camera-video.mp4", 9000);
  const auto ai = media("ai-inference-video.mp4", 9000);
  const auto system = media("system-audio.m4a", 3000);
  const auto context = makeContext([&](auto& f) {
    f.viewport.reset();
    f.cameraVideoUrl = camera;
    f.aiInferenceVideoUrl = ai;
    f.systemAudioUrl = system;
    f.microphoneOffsetSeconds = std::numeric_limits<double>::quiet_NaN();
  });
  const auto resolved = completion.resolveContext(video, *context);
  const RecordingCompletion::CompanionFiles files{media("events.json", 100),
                                                  media("normalized-events.json", 5000),
                                                  media("segments.json", 3000)};
  const auto input = RecordingCompletion::buildCompleteInput({
      .context = *context,
      .completion = resolved,
      .durationMs = 4321,
      .companionFiles = files,
      .uploaded = {.spokenAudio = false, .microphoneAudio = false, .systemAudio = true},
      .mainVideoKey = "rec-1/main.mp4",
      .aiInferenceVideoKey = std::nullopt,
      .cameraVideoKey = std::nullopt,
      .videoUrl = video,
      .spokenAudioUrl = media("spoken.m4a", 2000),  // there, but it did not go up
      .microphoneAudioUrl = std::nullopt,
  });
  EXPECT_EQ(input.viewport, (ViewportDimensions{0, 0, 1}));
  EXPECT_EQ(input.eventsFileSizeKb, 1);
  EXPECT_EQ(input.normalizedEventsFileSizeKb, 4);
  EXPECT_FALSE(input.audioFilePath) << "its file never went up";
  EXPECT_FALSE(input.audioFileSizeKb) << "no size without the file it measures";
  EXPECT_FALSE(input.microphoneAudioFilePath);
  EXPECT_EQ(input.systemAudioFilePath, "recordings/rec-1/system.m4a");
  EXPECT_EQ(input.systemAudioFileSizeKb, 2);
  EXPECT_FALSE(input.cameraVideoFilePath);
  EXPECT_EQ(input.cameraVideoFileSizeKb, 8) << "the size even without the upload";
  EXPECT_FALSE(input.aiInferenceVideoFilePath);
  EXPECT_FALSE(input.aiInferenceVideoFileSizeKb) << "no size without the upload";
  EXPECT_EQ(input.durationMs, 4321);
  EXPECT_FALSE(input.extraParameters);
  EXPECT_FALSE(input.microphoneOffsetMs);
}

TEST_F(CompletionTest, TheLocalVideoComparisonWarnsOfATruncatedMainVideo) {
  const auto ai = media("ai-inference-video.mp4", 100);
  durations->setDuration(ai, 10.0);
  const auto context = makeContext([&](auto& f) { f.aiInferenceVideoUrl = ai; });
  completion.logLocalVideoComparison(*context, video, 8000);
  EXPECT_TRUE(
      log.find("RecordingCompletion(v2): MAIN/AI duration ratio=0.800 (main=8000ms "
               "ai=10000ms)"));
  EXPECT_TRUE(
      log.find("MAIN VIDEO LOCAL FILE IS SHORTER THAN AI INFERENCE — main=8000ms, "
               "ai=10000ms (ratio=0.80)"));

  const auto without = makeContext();
  completion.logLocalVideoComparison(*without, video, 8000);
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): AI inference local file missing — cannot compare durations"));
}

}  // namespace
}  // namespace quendix
