#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Services/Recording/RecordingAPIManager.h"
#include "account/UserEndpoints.h"
#include "api/APIError.h"
#include "foundation/UserDefaults.h"
#include "recording_session/RecordingManagerError.h"
#include "recording_session/RecordingState.h"
#include "upload/RecordingServiceFixture.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix::test {
namespace {

constexpr const char* kUploadUrls = R"("upload_urls":{
    "audio":{"upload_url":"https://s.test/a","file_path":"a","expires_at":"e"},
    "events":{"upload_url":"https://s.test/e","file_path":"e","expires_at":"e"},
    "normalized_events":{"upload_url":"https://s.test/n","file_path":"n","expires_at":"e"},
    "segments_manifest":{"upload_url":"https://s.test/s","file_path":"s","expires_at":"e"}})";

// A start answer with the given extra members of its data (each with a
// trailing comma).
std::string startAnswer(const std::string& extra) {
  return std::string(R"({"success":true,"data":{"recording_id":"rec-1",)") + extra +
         R"("main_video":{"upload_id":"u1","s3_key":"k1","content_type":"video/mp4"},
  "ai_inference_video_multipart":{"upload_id":"u2","s3_key":"k2","content_type":"video/mp4"},)" +
         kUploadUrls + "}}";
}

MultipartUploadHandle handle(const std::string& id) {
  return MultipartUploadHandle{id, "key-" + id, "video/mp4"};
}

class FakeUsers : public UserEndpoints {
 public:
  CurrentUserTeam getCurrentUserTeam() override {
    if (failure) std::rethrow_exception(failure);
    CurrentUserTeam team;
    team.publicId = "team-current";
    team.name = "Current";
    return team;
  }
  RecordingServerConsent updateRecordingConsent(const std::string&, std::int64_t, bool) override {
    throw std::logic_error("not used");
  }
  std::exception_ptr failure;
};

class RecordingAPIManagerTest : public RecordingServiceFixture {
 protected:
  RecordingAPIManager makeManager() {
    RecordingAPIManager::Neighbours n;
    n.service = [this]() -> RecordingAPIService& { return *service; };
    n.users = [this]() -> UserEndpoints& { return users; };
    n.state = [this]() -> RecordingState& { return state; };
    n.setPendingStartNotice = [this](std::optional<std::string> message) {
      notices.push_back(std::move(message));
    };
    n.refreshWorkspaces = [this] { ++refreshes; };
    n.clearTargetSelection = [this] {
      clearedOnMain.push_back(std::this_thread::get_id() == mainThread);
    };
    return RecordingAPIManager(std::move(n));
  }

  // The paths below the recordings' base of the requests sent, from the
  // `from`th on.
  std::vector<std::string> sentPaths(std::size_t from = 0) const {
    std::vector<std::string> paths;
    const auto sent = json->sentRequests();
    for (std::size_t i = from; i < sent.size(); ++i) {
      const auto& request = sent[i];
      const auto at = request.url.find("/recording/v2/");
      paths.push_back(at == std::string::npos ? request.url : request.url.substr(at + 14));
    }
    return paths;
  }

  // The recording error `call` throws, which must carry an APIError.
  static RecordingManagerError caught(const std::function<void()>& call) {
    try {
      call();
    } catch (const RecordingManagerError& error) {
      return error;
    }
    ADD_FAILURE() << "no recording error";
    return RecordingManagerError::make(RecordingManagerError::Kind::alreadyRecording);
  }

  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};
  FakeUsers users;
  std::vector<std::optional<std::string>> notices;
  int refreshes = 0;
  std::vector<bool> clearedOnMain;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(RecordingAPIManagerTest, StartFilesTheRecordingAndReplacesTheUploadTargets) {
  struct Case {
    const char* name;
    std::string extra;
    std::string filedTeam;
    bool logsWorkspace;
    bool hasCamera;
    std::optional<std::string> notice;
    int refreshes;
  };
  const Case cases[] = {
      {"no filed team", "", "team-a", false, false, std::nullopt, 0},
      {"empty filed team", R"("team_public_id":"",)", "team-a", false, false, std::nullopt, 0},
      {"same team", R"("team_public_id":"team-a",)", "team-a", false, false, std::nullopt, 0},
      {"other team with a name and a notice",
       R"("team_public_id":"team-b","team_name":"B","workspace_notice":{"message":"Moved"},)",
       "team-b", true, false, std::string("Moved"), 1},
      {"camera upload and source",
       R"("camera_video_multipart":{"upload_id":"u3","s3_key":"k3","content_type":"video/mp4"},
          "capture_source":"desktop",)",
       "team-a", false, true, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    refreshes = 0;
    log.clear();
    // An earlier recording's camera upload must not survive a start without one.
    state.cameraVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("old-camera"));
    answer(200, startAnswer(c.extra));
    auto manager = makeManager();
    // What the program had done with the answer when it was first told of
    // it: nothing, not even logged it.
    std::vector<RecordingAPIManager::StartedSession> opened;
    bool untouchedWhenOpened = false;
    auto noteOpened = [&](const RecordingAPIManager::StartedSession& session) {
      opened.push_back(session);
      untouchedWhenOpened = state.mainVideoUpload == nullptr && notices.empty() && refreshes == 0 &&
                            log.count("Response received") == 0;
    };
    state.mainVideoUpload.reset();
    const auto started = run<RecordingAPIManager::StartedSession>([&] {
      return manager.startSession("team-a", "screen", "full display", noteOpened,
                                  json::Json::object_t{{"fps", 30}});
    });
    EXPECT_EQ(opened, std::vector<RecordingAPIManager::StartedSession>{started});
    EXPECT_TRUE(untouchedWhenOpened);

    EXPECT_EQ(started.teamId, c.filedTeam);
    EXPECT_EQ(started.recordingId, "rec-1");
    EXPECT_EQ(started.captureSource,
              c.hasCamera ? std::optional<std::string>("desktop") : std::nullopt);
    EXPECT_EQ(log.count("Recording filed in workspace team-b (requested team-a)"),
              c.logsWorkspace ? 1u : 0u);
    EXPECT_EQ(log.count("Recording filed in workspace"), c.logsWorkspace ? 1u : 0u);
    ASSERT_TRUE(state.mainVideoUpload);
    EXPECT_EQ(state.mainVideoUpload->upload_id, "u1");
    ASSERT_TRUE(state.aiInferenceVideoUpload);
    EXPECT_EQ(state.aiInferenceVideoUpload->upload_id, "u2");
    ASSERT_TRUE(state.companionUploadUrls);
    EXPECT_EQ(state.cameraVideoUpload != nullptr, c.hasCamera);
    if (c.hasCamera) {
      EXPECT_EQ(state.cameraVideoUpload->upload_id, "u3");
    }
    EXPECT_EQ(notices, std::vector<std::optional<std::string>>{c.notice});
    EXPECT_EQ(refreshes, c.refreshes);
    EXPECT_EQ(lastBody()["fps"], 30);
    EXPECT_TRUE(clearedOnMain.empty());
  }
}

TEST_F(RecordingAPIManagerTest, RefusedStartClearsTheSelectionOnMainAndThrowsTheServiceError) {
  state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("kept"));
  answer(403, R"({"message":"Not allowed here"})");
  auto manager = makeManager();
  const auto error = caught([&] {
    run<int>([&] {
      manager.startSession("team-a", "screen", "full display",
                           [](const auto&) { ADD_FAILURE() << "a refused start was opened"; });
      return 0;
    });
  });
  EXPECT_EQ(error.kind(), RecordingManagerError::Kind::apiError);
  try {
    std::rethrow_exception(error.underlyingError());
  } catch (const APIError& api) {
    EXPECT_EQ(api.kind(), APIError::Kind::forbidden);
  } catch (...) {
    ADD_FAILURE() << "not an APIError";
  }
  EXPECT_EQ(clearedOnMain, std::vector<bool>{true});
  EXPECT_EQ(state.mainVideoUpload->upload_id, "kept");
  EXPECT_TRUE(notices.empty());
}

TEST_F(RecordingAPIManagerTest, ServiceErrorsOfEveryOperationBecomeRecordingErrors) {
  answer(500, R"({"message":"boom"})");
  users.failure = std::make_exception_ptr(APIError::forbidden("No team", std::nullopt));
  auto manager = makeManager();
  state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("kept"));
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"current team", [&] { manager.fetchCurrentTeam(); }},
      {"refresh", [&] { manager.refreshUploadTargets("team-a", "rec-1"); }},
      {"restart", [&] { manager.restartSession("team-a", "rec-1"); }},
      {"cancel", [&] { manager.cancelServerRecording("team-a", "rec-1", {}, {}, {}); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const auto error = caught([&, call = call] {
      runAdvancing<int>([&] {
        call();
        return 0;
      });
    });
    EXPECT_EQ(error.kind(), RecordingManagerError::Kind::apiError);
  }
  EXPECT_EQ(state.mainVideoUpload->upload_id, "kept");
  EXPECT_TRUE(clearedOnMain.empty());
}

TEST_F(RecordingAPIManagerTest, CurrentTeamAndRefreshGiveTheServiceAnswers) {
  auto manager = makeManager();
  EXPECT_EQ(run<std::string>([&] { return manager.fetchCurrentTeam(); }), "team-current");

  state.cameraVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("old-camera"));
  answer(200, std::string(R"({"success":true,"data":{
  "main_video":{"upload_id":"n1","s3_key":"k1","content_type":"video/mp4"},
  "ai_inference_video_multipart":{"upload_id":"n2","s3_key":"k2","content_type":"video/mp4"},)") +
                  kUploadUrls + "}}");
  run<int>([&] {
    manager.refreshUploadTargets("team-a", "rec-1");
    return 0;
  });
  EXPECT_EQ(state.mainVideoUpload->upload_id, "n1");
  EXPECT_EQ(state.aiInferenceVideoUpload->upload_id, "n2");
  EXPECT_EQ(state.cameraVideoUpload, nullptr);
  EXPECT_EQ(sentPaths(), std::vector<std::string>{"rec-1/refresh-upload-targets"});
}

TEST_F(RecordingAPIManagerTest, CancelAbortsEachPresentUploadBeforeTheCancelRequest) {
  struct Case {
    const char* name;
    std::optional<MultipartUploadHandle> main, ai, camera;
    std::vector<std::string> aborts;
  };
  const Case cases[] = {
      {"none", {}, {}, {}, {}},
      {"main and camera",
       handle("m"),
       {},
       handle("c"),
       {"rec-1/main-video/abort-multipart", "rec-1/camera-video/abort-multipart"}},
      {"all three",
       handle("m"),
       handle("a"),
       handle("c"),
       {"rec-1/main-video/abort-multipart", "rec-1/ai-inference-video/abort-multipart",
        "rec-1/camera-video/abort-multipart"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = json->sentRequests().size();
    auto manager = makeManager();
    run<int>([&] {
      manager.cancelServerRecording("team-a", "rec-1", c.main, c.ai, c.camera);
      return 0;
    });
    auto paths = sentPaths(before);
    ASSERT_EQ(paths.size(), c.aborts.size() + 1);
    EXPECT_EQ(paths.back(), "rec-1/cancel");
    paths.pop_back();
    std::sort(paths.begin(), paths.end());
    auto expected = c.aborts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
  }
}

TEST_F(RecordingAPIManagerTest, CancelCurrentRecordingUsesTheStoredIdOrSendsNothing) {
  auto manager = makeManager();
  state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("m"));
  run<int>([&] {
    manager.cancelCurrentRecording("team-a");
    return 0;
  });
  EXPECT_TRUE(json->sentRequests().empty());

  defaults->set("recordingId", std::string("rec-9"));
  run<int>([&] {
    manager.cancelCurrentRecording("team-a");
    return 0;
  });
  EXPECT_EQ(sentPaths(),
            (std::vector<std::string>{"rec-9/main-video/abort-multipart", "rec-9/cancel"}));
}

TEST_F(RecordingAPIManagerTest, CancellingAContextDropsItsLiveUploadsEvenWhenTheCancelFails) {
  RecordingUploadContext::Fields fields;
  fields.recordingId = "rec-2";
  fields.teamId = "team-a";
  RecordingUploadContext::Targets targets;
  targets.mainVideo = handle("m");
  RecordingUploadContext::LiveSessions live;
  live[RecordingUploadContext::Track::mainVideo] =
      LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo, "team-a", "rec-2", "m",
                                       "key-m", "/nonexistent/video.mp4", service);
  RecordingUploadContext context(std::move(fields), targets, std::move(live));

  answer(500, R"({"message":"boom"})");
  auto manager = makeManager();
  const auto error = caught([&] {
    runAdvancing<int>([&] {
      manager.cancelRecording(context);
      return 0;
    });
  });
  EXPECT_EQ(error.kind(), RecordingManagerError::Kind::apiError);
  EXPECT_TRUE(context.takeAllLiveSessions().empty());
  const auto paths = sentPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "rec-2/main-video/abort-multipart");
  EXPECT_EQ(paths.back(), "rec-2/cancel");
}

}  // namespace
}  // namespace quendix::test
