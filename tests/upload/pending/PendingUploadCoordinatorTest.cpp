#include <gtest/gtest.h>

#include <atomic>

#include "api/APIError.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/pending/PendingStoreFixture.h"
#include "upload/pending/PendingUploadCoordinator.h"

namespace quendix {
namespace {

using test::PendingStoreTest;

UploadUrlInfo target(const std::string& name) {
  return UploadUrlInfo{"https://storage.example/" + name + "?sig=x", "files/" + name,
                       "2025-03-02T00:00:00Z"};
}

RefreshUploadTargetsData freshTargets() {
  RefreshUploadTargetsData data;
  data.main_video = {"upload-main", "rec-1/main.mp4", "video/mp4"};
  data.ai_inference_video_multipart = {"upload-ai", "rec-1/ai.mp4", "video/mp4"};
  data.upload_urls.audio = target("audio.m4a");
  data.upload_urls.events = target("events.json");
  data.upload_urls.normalized_events = target("normalized-events.json");
  data.upload_urls.segments_manifest = target("segments.json");
  return data;
}

class CoordinatorTest : public PendingStoreTest {
 protected:
  CoordinatorTest() {
    environment.refreshUploadTargets = [this](const std::string& teamId,
                                              const std::string& recordingId) {
      ++refreshes;
      EXPECT_EQ(teamId, "team-9");
      EXPECT_EQ(recordingId, "rec-1");
      if (refreshError) std::rethrow_exception(refreshError);
      return freshTargets();
    };
  }

  PendingUploadEntry keptEntry(PendingUploadStore::EntryContent c) {
    EXPECT_TRUE(write(c));
    auto entries = store->allEntries();
    EXPECT_EQ(entries.size(), 1u);
    return entries.at(0);
  }

  PendingUploadCoordinator::Environment environment;
  int refreshes = 0;
  std::exception_ptr refreshError;
};

TEST_F(CoordinatorTest, RebuildsTheContextWithFreshTargetsAndNoLiveSessions) {
  auto c = content();
  c.userId = "user-3";
  c.systemAudioUrl = media("system-audio.m4a");
  c.aiInferenceVideoUrl = media("ai-inference-video.mp4");
  c.cameraVideoUrl = media("camera-video.mp4");
  c.spokenAudioUrl = media("spoken.m4a");
  c.rawEvents = {test::event(3, 4, 500, "scroll")};
  c.viewport = ViewportDimensions{1920, 1080, 2};
  c.microphoneWasEnabled = true;
  c.microphoneOffsetSeconds = 0.04;
  c.extraCompleteParameters = json::Json::object_t{{"source", "tablet"}, {"frames", 42}};
  const auto entry = keptEntry(c);
  auto session = std::make_shared<RecordingSession>(RecordingSession::Source::screen);

  const auto context =
      PendingUploadCoordinator::makeContext(entry, std::nullopt, session, environment);

  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(context->recordingId(), "rec-1");
  EXPECT_EQ(context->teamId(), "team-9");
  EXPECT_EQ(context->userId(), "user-3");
  EXPECT_EQ(context->startedAt(), c.createdAt);
  EXPECT_EQ(context->rawEvents(), c.rawEvents);
  EXPECT_EQ(context->viewport(), c.viewport);
  EXPECT_TRUE(context->microphoneWasEnabled());
  EXPECT_EQ(context->microphoneOffsetSeconds(), 0.04);
  EXPECT_EQ(context->systemAudioUrl(), entry.directory / "system-audio.m4a");
  EXPECT_EQ(context->aiInferenceVideoUrl(), entry.directory / "ai-inference.mp4");
  EXPECT_EQ(context->cameraVideoUrl(), entry.directory / "camera.mp4");
  EXPECT_EQ(context->extraCompleteParameters(), c.extraCompleteParameters);
  EXPECT_EQ(context->session(), session);
  const auto targets = context->targets();
  EXPECT_EQ(targets.mainVideo, freshTargets().main_video);
  EXPECT_EQ(targets.aiInferenceVideo, freshTargets().ai_inference_video_multipart);
  EXPECT_FALSE(targets.cameraVideo);
  EXPECT_EQ(targets.companionUrls, freshTargets().upload_urls);
  for (const auto track :
       {RecordingUploadContext::Track::mainVideo, RecordingUploadContext::Track::aiInferenceVideo,
        RecordingUploadContext::Track::cameraVideo}) {
    EXPECT_FALSE(context->hasLiveSession(track));
  }
}

TEST_F(CoordinatorTest, AGoneVideoFailsAtOnceWithoutAskingTheService) {
  const auto entry = keptEntry(content());
  std::filesystem::remove(entry.directory / "video.mp4");
  try {
    PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr, environment);
    FAIL() << "no error";
  } catch (const RecordingManagerError& error) {
    EXPECT_EQ(error.kind(), RecordingManagerError::Kind::recordingCompletionFailed);
    EXPECT_EQ(error.detail(), "The local copy has no video file");
  }
  EXPECT_EQ(refreshes, 0);
  EXPECT_FALSE(log.find("PendingUploadCoordinator"));
}

TEST_F(CoordinatorTest, AFailedRefreshIsLoggedOnceAndPassedOnUnchanged) {
  const auto entry = keptEntry(content());
  refreshError = std::make_exception_ptr(APIError::networkError(
      std::make_shared<Error>("The Internet connection appears to be offline.")));
  try {
    PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr, environment);
    FAIL() << "no error";
  } catch (const APIError& error) {
    EXPECT_EQ(error.kind(), APIError::Kind::networkError);
  }
  EXPECT_EQ(log.count("PendingUploadCoordinator: could not resume rec-1: "), 1u);
  const auto line = log.find("PendingUploadCoordinator: could not resume rec-1: ");
  EXPECT_NE(line->find("ERROR"), std::string::npos);
}

TEST_F(CoordinatorTest, DamagedEventsGiveAnEmptyListAndTheUploadGoesOn) {
  auto c = content();
  c.rawEvents = {test::event(1, 1, 1)};
  const auto entry = keptEntry(c);
  std::ofstream(entry.directory / "raw-events.json") << "[{\"x\":1,";
  EXPECT_TRUE(PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr, environment)
                  ->rawEvents()
                  .empty());
  std::filesystem::remove(entry.directory / "raw-events.json");
  EXPECT_TRUE(PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr, environment)
                  ->rawEvents()
                  .empty());
}

TEST_F(CoordinatorTest, GivenParametersWinEvenWhenEmpty) {
  auto c = content();
  c.extraCompleteParameters = json::Json::object_t{{"stored", true}};
  const auto entry = keptEntry(c);
  EXPECT_EQ(
      PendingUploadCoordinator::makeContext(entry, json::Json::object_t{}, nullptr, environment)
          ->extraCompleteParameters(),
      json::Json::object_t{});
  EXPECT_EQ(PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr, environment)
                ->extraCompleteParameters(),
            c.extraCompleteParameters);

  // Stored bytes that are no object give none.
  auto notAnObject = entry;
  const std::string array = "[1,2]";
  notAnObject.manifest.extraCompleteParametersJSON =
      std::vector<std::uint8_t>(array.begin(), array.end());
  EXPECT_FALSE(
      PendingUploadCoordinator::makeContext(notAnObject, std::nullopt, nullptr, environment)
          ->extraCompleteParameters());
}

TEST_F(CoordinatorTest, KeptFileNamesBecomeUrlsWithoutBeingChecked) {
  auto c = content();
  c.cameraVideoUrl = media("camera-video.mp4");
  auto entry = keptEntry(c);
  std::filesystem::remove(entry.directory / "camera.mp4");
  entry.manifest.systemAudioFile = "";

  const auto context =
      PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr, environment);
  EXPECT_EQ(context->cameraVideoUrl(), entry.directory / "camera.mp4");
  EXPECT_FALSE(context->systemAudioUrl());
  EXPECT_FALSE(context->aiInferenceVideoUrl());
}

TEST(CoordinatorResumeTest, ResumesTheCardsOnTheMainThread) {
  MainLoop loop;
  std::atomic<bool> calledOnMain{false};
  std::atomic<int> calls{0};
  PendingUploadCoordinator::Environment environment;
  environment.resumeStoredUploads = [&] {
    calledOnMain = DispatchQueue::main().isCurrent();
    ++calls;
  };
  auto task = Task<>::detached([&](std::stop_token) {
    PendingUploadCoordinator::resumeStoredUploadsOnMainActor(environment);
  });
  ASSERT_TRUE(loop.runUntil([&] { return task.isFinished(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(calledOnMain);
}

}  // namespace
}  // namespace quendix
