#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Services/Recording/RecordingErrorHandler.h"
#include "Services/Recording/RecordingResourceManager.h"
#include "api/APIError.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "recording_session/RecordingManagerError.h"
#include "recording_session/RecordingSession.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Phase = RecordingSession::Phase;

class RecordingErrorHandlerTest : public ::testing::Test {
 protected:
  RecordingErrorHandlerTest() {
    RecordingResourceManager::Neighbours r;
    r.state = [this]() -> RecordingState& { return state; };
    r.disableProtections = r.forceDisableProtections = r.cancelAIInferenceRecorder =
        r.clearLiveRecordingUIFlag = [] {};
    r.cleanupTempFiles = [](const std::string&) {};
    r.cancelAudioRecorder = [](AudioRecorder&) {};
    r.cancelCameraRecorder = [](CameraRecorder&) {};
    resources = std::make_unique<RecordingResourceManager>(std::move(r));
  }

  RecordingErrorHandler makeHandler() {
    RecordingErrorHandler::Neighbours n;
    n.state = [this]() -> RecordingState& { return state; };
    n.sessions = [this]() -> RecordingSessionCenter& { return *sessions; };
    n.resources = [this]() -> RecordingResourceManager& { return *resources; };
    n.presenter.clearTargetSelection = [this] { shown.push_back("clear selection"); };
    n.presenter.closeCountdown = [this] { shown.push_back("close countdown"); };
    n.presenter.showWorkspaceForbidden = [this](const std::string& message) {
      shown.push_back("forbidden: " + message);
    };
    n.presenter.showStartError = [this](const std::string& description,
                                        const std::string& details) {
      shown.push_back("start error: " + description);
      lastDetails = details;
    };
    return RecordingErrorHandler(std::move(n));
  }

  MainLoop loop;
  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::shared_ptr<RecordingSessionCenter> sessions = RecordingSessionCenter::create(*defaults);
  std::unique_ptr<RecordingResourceManager> resources;
  std::vector<std::string> shown;
  std::string lastDetails;
};

TEST_F(RecordingErrorHandlerTest, ErrorsAreNormalisedResetAndPresented) {
  const auto plainDescription =
      RecordingManagerError::initializationFailed("disk gone").errorDescription();
  const auto forbidden = APIError::forbidden("Recording is off in this workspace", std::nullopt);
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool recordingIdStored;
    std::optional<std::string> presented;  // nothing: only the clean-up
  };
  const Case cases[] = {
      {"refused before any recording id", std::make_exception_ptr(forbidden), false,
       std::string("forbidden: Recording is off in this workspace")},
      {"refused after the recording id", std::make_exception_ptr(forbidden), true,
       "start error: " +
           RecordingManagerError::apiError(std::make_exception_ptr(forbidden)).errorDescription()},
      {"update required", std::make_exception_ptr(APIError::updateRequired("Update")), false,
       std::nullopt},
      {"plain error", std::make_exception_ptr(std::runtime_error("disk gone")), true,
       "start error: " + plainDescription},
      {"recording error as is",
       std::make_exception_ptr(
           RecordingManagerError::make(RecordingManagerError::Kind::displayIdMissing)),
       false,
       "start error: " + RecordingManagerError::make(RecordingManagerError::Kind::displayIdMissing)
                             .errorDescription()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    defaults->set("isRecording", true);
    if (c.recordingIdStored) {
      defaults->set("recordingId", std::string("rec-1"));
    } else {
      defaults->removeObject("recordingId");
    }
    auto session = sessions->begin(RecordingSession::Source::screen);
    ASSERT_TRUE(session);

    makeHandler().showError(c.error, "/src/Services/Recording/RecordingManager.cpp", 42);

    std::vector<std::string> expected{"clear selection", "close countdown"};
    if (c.presented) expected.push_back(*c.presented);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(defaults->boolForKey("isRecording"));
    EXPECT_FALSE(defaults->stringForKey("recordingId"));
    EXPECT_EQ(session->phase(), Phase::done);
  }
  EXPECT_EQ(log.count("Raw error at RecordingManager.cpp:42: disk gone"), 1u);
  EXPECT_EQ(lastDetails,
            "Error: " +
                RecordingManagerError::make(RecordingManagerError::Kind::displayIdMissing)
                    .errorDescription() +
                "\nLocation: RecordingManager.cpp:42\nRecovery: " +
                *RecordingManagerError::make(RecordingManagerError::Kind::displayIdMissing)
                     .recoverySuggestion());
}

TEST_F(RecordingErrorHandlerTest, ErrorFromAnotherThreadIsPresentedOnTheMainThread) {
  auto handler = makeHandler();
  Task<>::detached([&](std::stop_token) {
    handler.showError(std::make_exception_ptr(std::runtime_error("late")), "x.cpp", 1);
  }).value();
  EXPECT_TRUE(shown.empty());
  loop.runPending();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(
      shown.back(),
      "start error: " + RecordingManagerError::initializationFailed("late").errorDescription());
}

TEST_F(RecordingErrorHandlerTest, ErrorOfAnEarlierRecordingLeavesTheCurrentOneAlone) {
  auto earlier = std::make_shared<RecordingSession>(RecordingSession::Source::screen);
  auto current = sessions->begin(RecordingSession::Source::screen);
  ASSERT_TRUE(current);
  defaults->set("recordingId", std::string("rec-2"));
  defaults->set("isRecording", true);

  makeHandler().resetRecordingState(earlier);

  EXPECT_EQ(log.count("Error belongs to an earlier recording — leaving the current one alone"), 1u);
  EXPECT_EQ(current->phase(), Phase::preparing);
  EXPECT_EQ(defaults->stringForKey("recordingId"), std::optional<std::string>("rec-2"));
  EXPECT_TRUE(defaults->boolForKey("isRecording"));
}

}  // namespace
}  // namespace quendix
