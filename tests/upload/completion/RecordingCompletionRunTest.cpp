#include <gtest/gtest.h>

#include <algorithm>

#include "recording_session/RecordingManagerError.h"
#include "upload/completion/CompletionFixture.h"

namespace quendix {
namespace {

using test::CompletionTest;
using test::ScriptedUploads;

std::ptrdiff_t indexOf(const std::vector<std::string>& steps, const std::string& prefix) {
  const auto it = std::find_if(steps.begin(), steps.end(),
                               [&](const std::string& s) { return s.starts_with(prefix); });
  return it == steps.end() ? -1 : it - steps.begin();
}

TEST_F(CompletionTest, RunsItsStepsInOrderAndDeletesTheFolderOnlyAfterTheCompleteCall) {
  const auto spoken = media("spoken.m4a", 4000);
  const auto microphone = media("microphone.m4a", 4096);
  const auto system = media("system-audio.m4a", 3000);
  const auto ai = media("ai-inference-video.mp4", 5000);
  const auto camera = media("camera-video.mp4", 6000);
  durations->setDuration(ai, 12.4);
  auto context = makeContext([&](RecordingUploadContext::Fields& f) {
    f.microphoneWasEnabled = true;
    f.systemAudioUrl = system;
    f.aiInferenceVideoUrl = ai;
    f.cameraVideoUrl = camera;
    f.microphoneOffsetSeconds = 0.0125;
    f.extraCompleteParameters = json::Json::object_t{{"device", "tablet"}};
  });
  context->putLiveSession(Track::mainVideo, liveSession("up-main", video));
  context->putLiveSession(Track::aiInferenceVideo, liveSession("up-ai", ai));
  context->putLiveSession(Track::cameraVideo, liveSession("up-camera", camera));
  uploads.script("up-main", ScriptedUploads::Script::reporting({0.0, 0.5}));

  EXPECT_EQ(run(*context, spoken, microphone), "https://app.quendix.test/editor/rec-1");

  const auto steps = uploads.steps();
  // Six companion uploads, all before the first video is finished.
  EXPECT_EQ(uploads.puts().size(), 6u);
  const auto lastPut = std::find_if(steps.rbegin(), steps.rend(),
                                    [](const std::string& s) { return s.starts_with("put "); })
                           .base() -
                       steps.begin() - 1;
  for (const char* video : {"finalize up-main", "finalize up-ai", "finalize up-camera"}) {
    EXPECT_GT(indexOf(steps, video), lastPut) << video;
  }
  EXPECT_EQ(steps.back(), "complete team-9/rec-1");
  EXPECT_FALSE(folderExistsAfterQueuedWork());
  for (const auto track : {Track::mainVideo, Track::aiInferenceVideo, Track::cameraVideo}) {
    EXPECT_FALSE(context->hasLiveSession(track)) << "sessions are consumed";
  }

  // The progress and its texts, in the order the handler got them.
  std::vector<std::pair<double, std::string>> expected = {
      {0.05, "Understanding your recording flow..."},
      {0.1, "Understanding your recording flow..."},
      {0.2, "Syncing recording metadata..."}};
  for (int n = 1; n <= 6; ++n) {
    expected.push_back({0.2 + n * (0.2 / 6), "Syncing recording metadata..."});
  }
  expected.push_back({0.4, "Securely syncing your recording..."});
  expected.push_back({0.4, "Securely syncing your recording..."});   // fraction 0
  expected.push_back({0.66, "Securely syncing your recording..."});  // fraction 0.5
  expected.push_back({0.92, "Securely syncing your recording..."});  // fraction 1
  expected.push_back({0.96, "Final touches in progress..."});
  expected.push_back({1.0, "Your recording is ready! Opening Quendix Editor..."});
  ASSERT_EQ(progress.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(progress[i].first, expected[i].first, 1e-9) << i;
    EXPECT_EQ(progress[i].second, expected[i].second) << i;
  }

  // The complete call names everything that was uploaded.
  ASSERT_EQ(uploads.completions().size(), 1u);
  const auto input = uploads.completions()[0];
  EXPECT_EQ(input.mainVideoS3Key, "rec-1/up-main.mp4");
  EXPECT_EQ(input.mainVideoFileSizeKb, 64);
  EXPECT_EQ(input.eventsFilePath, "recordings/rec-1/events.json");
  EXPECT_EQ(input.eventsFileSizeKb, 1);
  EXPECT_EQ(input.audioFilePath, "recordings/rec-1/spoken.m4a");
  EXPECT_EQ(input.audioFileSizeKb, 3);
  EXPECT_EQ(input.microphoneAudioFilePath, "recordings/rec-1/microphone.m4a");
  EXPECT_EQ(input.microphoneAudioFileSizeKb, 4);
  EXPECT_EQ(input.systemAudioFilePath, "recordings/rec-1/system.m4a");
  EXPECT_EQ(input.aiInferenceVideoFilePath, "rec-1/up-ai.mp4");
  EXPECT_EQ(input.aiInferenceVideoFileSizeKb, 4);
  EXPECT_EQ(input.cameraVideoFilePath, "rec-1/up-camera.mp4");
  EXPECT_EQ(input.cameraVideoFileSizeKb, 5);
  EXPECT_EQ(input.durationMs, 12'500);
  EXPECT_EQ(input.viewport, (ViewportDimensions{1920, 1080, 2}));
  EXPECT_EQ(input.microphoneOffsetMs, 13);
  EXPECT_EQ(input.extraParameters, (json::Json::object_t{{"device", "tablet"}}));

  EXPECT_TRUE(log.find("RecordingCompletion(v2): start video=" + video.string() +
                       " spoken=" + spoken.string() + " microphone=" + microphone.string()));
  const auto metric = log.find("recording.completion.total_ms");
  ASSERT_TRUE(metric);
  EXPECT_NE(metric->find("component=RecordingCompletion"), std::string::npos);
  EXPECT_NE(metric->find("pipeline=v2"), std::string::npos);
  EXPECT_TRUE(log.find("RecordingCompletion(v2): finished successfully"));
  EXPECT_EQ(log.count("X-Amz-Signature"), 0u) << "no presigned address in a log line";
}

TEST_F(CompletionTest, AFailedCompleteCallKeepsEverythingAndASecondRunUploadsInBatch) {
  auto context = makeContext();
  context->putLiveSession(Track::mainVideo, liveSession("up-main", video));
  uploads.failComplete("Failed to complete recording");

  try {
    run(*context);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.errorDescription(), "Failed to complete recording");
  }
  EXPECT_TRUE(folderExistsAfterQueuedWork());
  EXPECT_NEAR(progress.back().first, 0.96, 1e-9) << "no report after the failure";
  EXPECT_EQ(uploads.puts().size(), 3u);

  // Again, now the service accepts it: every companion file goes up again;
  // the main video's upload is complete already and takes no more parts.
  uploads.reset();
  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");
  EXPECT_EQ(uploads.puts().size(), 3u);
  EXPECT_EQ(indexOf(uploads.steps(), "batch up-main"), -1);
  EXPECT_EQ(indexOf(uploads.steps(), "finalize"), -1);
  EXPECT_EQ(uploads.completions().at(0).mainVideoS3Key, "rec-1/up-main.mp4");
  EXPECT_FALSE(folderExistsAfterQueuedWork());
}

TEST_F(CompletionTest, AnAiInferenceFailureIsToleratedAndCountedOnce) {
  const auto ai = media("ai-inference-video.mp4", 5000);
  auto context = makeContext([&](auto& f) { f.aiInferenceVideoUrl = ai; });
  context->putLiveSession(Track::aiInferenceVideo, liveSession("up-ai", ai));
  uploads.script("up-ai", ScriptedUploads::Script::failing("storage said no"));

  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");

  EXPECT_EQ(indexOf(uploads.steps(), "batch up-ai"), -1) << "no batch after a failed live finish";
  const auto input = uploads.completions().at(0);
  EXPECT_FALSE(input.aiInferenceVideoFilePath);
  EXPECT_FALSE(input.aiInferenceVideoFileSizeKb);
  EXPECT_EQ(log.count("METRIC recording.ai_inference.upload_failed"), 1u);
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): AI inference upload failed — completing without it: storage said "
      "no"));
  EXPECT_FALSE(folderExistsAfterQueuedWork());
}

TEST_F(CompletionTest, ACameraFailureFailsTheRunOnceTheMainAndAiVideosHaveEnded) {
  auto context = makeContextWithCompanionVideos();
  const auto camera = *context->cameraVideoUrl();
  context->putLiveSession(Track::cameraVideo, liveSession("up-camera", camera));
  uploads.script("up-camera", ScriptedUploads::Script::failing("camera parts lost"));
  uploads.script("up-main", ScriptedUploads::Script::reporting({0.3, 0.6}));

  try {
    run(*context);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.errorDescription(), "camera parts lost");
  }
  const auto steps = uploads.steps();
  EXPECT_GE(indexOf(steps, "batch up-main done"), 0) << "the main video was not cancelled";
  EXPECT_GE(indexOf(steps, "batch up-ai done"), 0);
  EXPECT_FALSE(uploads.sawCancellation("up-main"));
  EXPECT_EQ(indexOf(steps, "complete"), -1);
  EXPECT_TRUE(folderExistsAfterQueuedWork());
}

TEST_F(CompletionTest, AMainVideoFailureCancelsTheOtherVideosAndWaitsForThem) {
  auto context = makeContextWithCompanionVideos();
  uploads.script("up-main", ScriptedUploads::Script::failing("main parts lost"));
  uploads.script("up-ai", ScriptedUploads::Script::untilCancelled());
  uploads.script("up-camera", ScriptedUploads::Script::untilCancelled());

  try {
    run(*context);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.errorDescription(), "main parts lost");
  }
  EXPECT_TRUE(uploads.sawCancellation("up-ai"));
  EXPECT_TRUE(uploads.sawCancellation("up-camera"));
  EXPECT_EQ(indexOf(uploads.steps(), "complete"), -1);
  EXPECT_TRUE(folderExistsAfterQueuedWork());
}

// The other videos' live finishes see the run's stop: a failed main video
// neither waits for their retries nor lets them complete their uploads, so
// a later run can still send into them.
TEST_F(CompletionTest, AMainVideoFailureStopsTheLiveFinishesOfTheOthers) {
  auto context = makeContextWithCompanionVideos();
  const auto ai = *context->aiInferenceVideoUrl();
  const auto camera = *context->cameraVideoUrl();
  context->putLiveSession(Track::aiInferenceVideo, liveSession("up-ai", ai));
  context->putLiveSession(Track::cameraVideo, liveSession("up-camera", camera));
  uploads.script("up-main", ScriptedUploads::Script::failing("main parts lost"));
  uploads.script("up-ai", ScriptedUploads::Script::untilCancelled());
  uploads.script("up-camera", ScriptedUploads::Script::untilCancelled());

  EXPECT_THROW(run(*context), Error);
  EXPECT_TRUE(uploads.sawCancellation("up-ai"));
  EXPECT_TRUE(uploads.sawCancellation("up-camera"));
  EXPECT_EQ(indexOf(uploads.steps(), "finalize up-ai done"), -1);
  EXPECT_EQ(indexOf(uploads.steps(), "finalize up-camera done"), -1);

  // The retry sends them in batch into the uploads nobody completed.
  uploads.reset();
  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");
  EXPECT_GE(indexOf(uploads.steps(), "batch up-ai done"), 0);
  EXPECT_GE(indexOf(uploads.steps(), "batch up-camera done"), 0);
}

// A run that completed a video's upload before another video failed must
// not send it again: a completed upload takes no more parts.
TEST_F(CompletionTest, ARetryNeverSendsIntoAnUploadAnEarlierRunCompleted) {
  auto context = makeContextWithCompanionVideos();
  const auto ai = *context->aiInferenceVideoUrl();
  context->putLiveSession(Track::aiInferenceVideo, liveSession("up-ai", ai));
  uploads.script("up-camera", ScriptedUploads::Script::failing("camera parts lost"));
  EXPECT_THROW(run(*context), Error);
  ASSERT_GE(indexOf(uploads.steps(), "finalize up-ai done"), 0);
  ASSERT_GE(indexOf(uploads.steps(), "batch up-main done"), 0);

  uploads.reset();
  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");
  const auto steps = uploads.steps();
  EXPECT_EQ(indexOf(steps, "batch up-ai"), -1);
  EXPECT_EQ(indexOf(steps, "batch up-main"), -1);
  EXPECT_GE(indexOf(steps, "batch up-camera done"), 0);
  const auto input = uploads.completions().at(0);
  EXPECT_EQ(input.mainVideoS3Key, "rec-1/main.mp4");
  EXPECT_EQ(input.aiInferenceVideoFilePath, "rec-1/up-ai.mp4");
}

TEST_F(CompletionTest, AFailedLiveFinishFallsBackToABatchWithoutProgressGoingBack) {
  auto context = makeContext();
  context->putLiveSession(Track::mainVideo, liveSession("up-main", video));
  uploads.script("finalize up-main",
                 ScriptedUploads::Script::failing("part 1 refused", {0.4, 0.8}));
  uploads.script("batch up-main", ScriptedUploads::Script::reporting({0.0, 0.5, 0.9}));

  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");

  std::vector<double> band;
  for (const auto& [fraction, text] : progress) {
    if (text == "Securely syncing your recording...") band.push_back(fraction);
  }
  // 0.4 (step), then live 0.4 -> 0.608 -> 0.816, then the batch's 0, 0.5
  // and 0.9 held at 0.816 until 0.868, and 1.0 -> 0.92.
  const std::vector<double> expected = {0.4, 0.608, 0.816, 0.816, 0.816, 0.868, 0.92};
  ASSERT_EQ(band.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(band[i], expected[i], 1e-9) << i;
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GE(progress[i].first, progress[i - 1].first) << i;
  }
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): live multipart finalize failed — part 1 refused. Falling back to "
      "full batch upload."));
  // The batch finishes the same multipart upload, under the handle's key.
  EXPECT_EQ(uploads.completions().at(0).mainVideoS3Key, "rec-1/main.mp4");
}

TEST_F(CompletionTest, ALiveSessionOfAnotherFileIsStoppedAndTheVideoGoesUpInBatch) {
  auto context = makeContext();
  context->putLiveSession(Track::mainVideo, liveSession("up-main", folder() / "older-take.mp4"));
  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");
  const auto steps = uploads.steps();
  EXPECT_GE(indexOf(steps, "cancelPolling up-main"), 0);
  EXPECT_GE(indexOf(steps, "batch up-main"), 0);
  EXPECT_EQ(indexOf(steps, "finalize up-main"), -1);
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): live multipart session file mismatch — falling back to full batch "
      "upload"));
}

TEST_F(CompletionTest, ABareRecordingUploadsTheThreeJsonFilesAndTheMainVideoOnly) {
  auto targets = this->targets();
  targets.aiInferenceVideo.reset();
  targets.cameraVideo.reset();
  auto context = makeContext({}, targets);

  EXPECT_EQ(run(*context), "https://app.quendix.test/editor/rec-1");

  const std::vector<std::string> puts = uploads.puts();
  ASSERT_EQ(puts.size(), 3u);
  for (const char* file : {"events.json", "normalized-events.json", "segments.json"}) {
    EXPECT_EQ(std::count_if(puts.begin(), puts.end(),
                            [&](const std::string& p) { return p.starts_with(file); }),
              1)
        << file;
    EXPECT_EQ(uploads.sentBytes(file), "[]");
  }
  EXPECT_EQ(indexOf(uploads.steps(), "batch up-ai"), -1);
  EXPECT_EQ(indexOf(uploads.steps(), "batch up-camera"), -1);
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): no interaction events were captured — uploading empty event "
      "files"));
  EXPECT_TRUE(
      log.find("RecordingCompletion(v2): AI inference video not available — completing without it "
               "(multipart=false file=none)"));
  const auto input = uploads.completions().at(0);
  EXPECT_FALSE(input.audioFilePath);
  EXPECT_FALSE(input.cameraVideoFilePath);
  EXPECT_FALSE(input.cameraVideoFileSizeKb);
  EXPECT_TRUE(log.find("RecordingCompletion(v2): wrote events.json (2 bytes)"));
}

TEST_F(CompletionTest, AFailedCheckUploadsNothingAndReportsNothingFurther) {
  auto targets = this->targets();
  targets.companionUrls.reset();
  auto context = makeContext({}, targets);
  EXPECT_THROW(run(*context), RecordingManagerError);
  EXPECT_TRUE(uploads.steps().empty());
  EXPECT_TRUE(progress.empty());
}

}  // namespace
}  // namespace quendix
