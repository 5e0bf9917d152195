#include <gtest/gtest.h>

#include "upload/completion/CompletionFixture.h"

namespace quendix {
namespace {

using test::CompletionTest;
using test::ScriptedUploads;

class VideoFinishTest : public CompletionTest {
 protected:
  MultipartUploadHandle handle(const std::string& id) {
    return MultipartUploadHandle{id, "rec-1/" + id + ".mp4", "video/mp4"};
  }
};

TEST_F(VideoFinishTest, AiVideoWithoutFileOrWithoutHandleIsLeftOut) {
  const auto ai = media("ai-inference-video.mp4", 100);
  EXPECT_FALSE(completion.finalizeAiInferenceVideoUpload(
      "team-9", "rec-1", folder() / "ai-gone.mp4", handle("up-ai"), nullptr));
  EXPECT_TRUE(
      log.find("RecordingCompletion(v2): AI inference video not available — completing without it "
               "(multipart=true file=ai-gone.mp4)"));

  const auto live = liveSession("up-ai", ai);
  EXPECT_FALSE(
      completion.finalizeAiInferenceVideoUpload("team-9", "rec-1", ai, std::nullopt, live));
  EXPECT_TRUE(log.find("(multipart=false file=ai-inference-video.mp4)"));
  EXPECT_EQ(uploads.steps(), (std::vector<std::string>{"cancelPolling up-ai"}));
}

TEST_F(VideoFinishTest, AiVideoWithoutLiveSessionGoesUpInBatch) {
  const auto ai = media("ai-inference-video.mp4", 100);
  EXPECT_EQ(
      completion.finalizeAiInferenceVideoUpload("team-9", "rec-1", ai, handle("up-ai"), nullptr),
      "rec-1/up-ai.mp4");
  EXPECT_TRUE(
      log.find("RecordingCompletion(v2): AI inference live session missing — falling back to batch "
               "upload"));
}

// Live parts of a file that changed cannot be completed: the video goes up
// in one batch instead (the main video's fallback covers every failure).
TEST_F(VideoFinishTest, ACompanionWhoseFileChangedGoesUpInBatch) {
  const auto ai = media("ai-inference-video.mp4", 100);
  const auto camera = media("camera-video.mp4", 100);
  uploads.script("finalize up-ai", ScriptedUploads::Script::givingUpOnAChangedFile());
  uploads.script("finalize up-camera", ScriptedUploads::Script::givingUpOnAChangedFile());
  EXPECT_EQ(completion.finalizeAiInferenceVideoUpload("team-9", "rec-1", ai, handle("up-ai"),
                                                      liveSession("up-ai", ai)),
            "rec-1/up-ai.mp4");
  EXPECT_EQ(completion.finalizeCameraVideoUpload("team-9", "rec-1", camera, handle("up-camera"),
                                                 liveSession("up-camera", camera)),
            "rec-1/up-camera.mp4");
  EXPECT_EQ(uploads.steps(),
            (std::vector<std::string>{"finalize up-ai", "finalize up-ai failed", "batch up-ai",
                                      "batch up-ai done", "finalize up-camera",
                                      "finalize up-camera failed", "batch up-camera",
                                      "batch up-camera done"}));
}

TEST_F(VideoFinishTest, ACameraHandleWithAnEmptyUploadIdCountsAsNone) {
  const auto camera = media("camera-video.mp4", 100);
  auto unusable = handle("up-camera");
  unusable.upload_id.clear();
  const auto lines = log.lines().size();
  EXPECT_FALSE(completion.finalizeCameraVideoUpload("team-9", "rec-1", camera, unusable,
                                                    liveSession("up-camera", camera)));
  EXPECT_EQ(uploads.steps(), (std::vector<std::string>{"cancelPolling up-camera"}));
  EXPECT_EQ(log.lines().size(), lines) << "no log";
}

TEST_F(VideoFinishTest, CameraVideoFromItsLiveSessionOrInBatchOrNotAtAll) {
  const auto camera = media("camera-video.mp4", 100);
  EXPECT_EQ(completion.finalizeCameraVideoUpload("team-9", "rec-1", camera, handle("up-camera"),
                                                 liveSession("up-camera", camera)),
            "rec-1/up-camera.mp4");
  EXPECT_EQ(
      completion.finalizeCameraVideoUpload("team-9", "rec-1", camera, handle("up-camera"), nullptr),
      "rec-1/up-camera.mp4");
  EXPECT_TRUE(log.find(
      "RecordingCompletion(v2): camera live session missing — falling back to batch upload"));
  EXPECT_FALSE(completion.finalizeCameraVideoUpload("team-9", "rec-1", std::nullopt,
                                                    handle("up-camera"), nullptr));
  EXPECT_EQ(uploads.steps(),
            (std::vector<std::string>{"finalize up-camera", "finalize up-camera done",
                                      "batch up-camera", "batch up-camera done"}));
}

}  // namespace
}  // namespace quendix
