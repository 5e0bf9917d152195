#include <gtest/gtest.h>

#include <cstdlib>

#include "api/APIEnvironment.h"
#include "api/AccountServices.h"
#include "foundation/Files.h"
#include "foundation/MainLoop.h"
#include "local_service/LocalService.h"
#include "local_service/recording/RecordingEndpoints.h"
#include "local_service/recording/StorageServer.h"
#include "platform/files/fake/FakeInstanceRegistry.h"
#include "platform/files/linux/AvFormatMediaFileDuration.h"
#include "platform/files/linux/LinuxLocalFileSystem.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "support/LogCapture.h"
#include "support/MachineProcesses.h"
#include "support/ScratchFolder.h"
#include "upload/RecordingAPIService.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/UploadTestSupport.h"
#include "upload/jobs/JobsFixture.h"
#include "upload/pending/PendingUploadCoordinator.h"

namespace quendix::test {
namespace {

using local_service::Fault;
using local_service::LocalService;
using local_service::RecordingEndpoints;
using local_service::StorageFault;
using local_service::StorageServer;

PhaseKind kindOf(const std::shared_ptr<UploadJob>& job) { return job->card().phase.value().kind(); }

// A job over the real completion, the real pending-upload store and the
// local service with its storage on loopback, through libcurl.
class UploadJobIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.start();
    auto module = std::make_unique<RecordingEndpoints>(storage);
    endpoints = module.get();
    service.addModule(std::move(module));
    service.start();
    const auto session = service.state().tokens.issue("user-7", "team-7");
    RecordingAPIService::Neighbours neighbours = test::quietNeighbours();
    neighbours.isMicrophoneEnabled = [] { return true; };
    api = std::make_shared<RecordingAPIService>(
        std::make_shared<APIEnvironment>(test::localServiceSettings(service, session.accessToken)),
        std::move(neighbours));

    store = std::make_shared<PendingUploadStore>(PendingUploadStore::Environment{
        .rootDirectory = [this] { return std::optional(scratch / "PendingUploads"); },
        .files = std::make_shared<LinuxLocalFileSystem>(),
        .instances = std::make_shared<FakeInstanceRegistry>()});

    world->userId = "user-7";
    auto env = fakeEnvironment(world);
    env->webBase = [this] { return service.baseURL(); };
    env->allEntries = [this] { return store->allEntries(); };
    env->hasEntry = [this](const std::string& id) { return store->hasEntry(id); };
    env->preserve = [this](const RecordingUploadContext& context, const auto& video,
                           const auto& spoken, const auto& microphone) {
      return store->preserve(context, video, spoken, microphone, std::nullopt);
    };
    env->removeLocalCopy = [this](const std::string& id) { store->remove(id); };
    env->setLastError = [this](const std::string& e, const std::string& id) {
      store->setLastError(e, id);
    };
    env->updateActiveUploadState = [this](const auto& change) {
      store->setActiveUploadState(change(store->activeUploadState()));
    };
    env->refreshUploadTargets = [this](const std::string& team, const std::string& id) {
      return api->refreshUploadTargets(team, id);
    };
    env->makeContext = [this](const PendingUploadEntry& entry, const auto& extra, auto session) {
      PendingUploadCoordinator::Environment coordinator;
      coordinator.refreshUploadTargets = [this](const std::string& team, const std::string& id) {
        return api->refreshUploadTargets(team, id);
      };
      return PendingUploadCoordinator::makeContext(entry, extra, std::move(session), coordinator);
    };
    env->complete = [this](RecordingUploadContext& context, const auto& video, const auto& spoken,
                           const auto& microphone, auto progress, auto speed) {
      RecordingCompletion completion(completionEnvironment());
      return completion.handleRecordingCompletion(context, video, spoken, microphone,
                                                  std::move(progress), std::move(speed));
    };
    controller = UploadCardController::make(env);
  }
  void TearDown() override {
    loop.runPending();
    store->waitForPendingWork();
    tempFiles.waitForPendingWork();
  }

  RecordingCompletion::Environment completionEnvironment() {
    return RecordingCompletion::Environment::over(
        api, std::make_shared<AvFormatMediaFileDuration>(), tempFiles);
  }

  std::string stored(const std::string& key) {
    const auto file = storage.objectFile(key);
    return file ? files::readFile(*file) : "<not stored: " + key + ">";
  }

  void settle(const std::shared_ptr<UploadJob>& job) {
    ASSERT_TRUE(loop.runUntil([&] { return !job->isRunning(); }, std::chrono::seconds(120)));
    loop.runPending();
  }

  // Read while the clean-up queue may still be logging.
  LogCapture log;
  MainLoop loop;
  ScratchFolder scratch;
  StorageServer storage{StorageServer::Options{.dataDir = scratch / "storage"}};
  LocalService service{LocalService::Options{.dataDir = scratch / "service"}};
  RecordingEndpoints* endpoints = nullptr;
  std::shared_ptr<RecordingAPIService> api;
  std::shared_ptr<PendingUploadStore> store;
  TempFileManager tempFiles{scratch / "tmp", nullptr, test::machineProcesses()};
  std::shared_ptr<World> world = std::make_shared<World>();
  std::shared_ptr<UploadCardController> controller;
};

TEST_F(UploadJobIntegration, AJobRidesOutServerErrorsDroppedConnectionsAndAStall) {
  StartRecordingData start;
  auto startTask = Task<StartRecordingData>::detached(
      [this](std::stop_token) { return api->start("team-7", "screen", "full_screen"); });
  ASSERT_TRUE(loop.runUntil([&] { return startTask.isFinished(); }));
  start = startTask.value();
  const std::string id = start.recording_id;
  const auto video = tempFiles.createTempFile("video", "mp4", id);
  const auto spoken = tempFiles.createTempFile("spoken-audio", "m4a", id);
  const auto microphone = tempFiles.createTempFile("microphone-audio", "m4a", id);
  ffmpeg("-f lavfi -i testsrc2=size=1280x720:rate=30,noise=alls=60:allf=t -t 3 -b:v 24M"
         " -c:v libx264 -bf 0 -g 60 -movflags +empty_moov+default_base_moof"
         " -frag_duration 500000 -video_track_timescale 60000",
         video);
  ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=16000 -t 3 -c:a aac", spoken);
  ffmpeg("-f lavfi -i sine=frequency=660:sample_rate=48000 -t 3 -c:a aac", microphone);
  const std::string videoBytes = files::readFile(video);
  const std::string spokenBytes = files::readFile(spoken);
  const std::string microphoneBytes = files::readFile(microphone);

  RecordingUploadContext::Fields fields;
  fields.recordingId = id;
  fields.teamId = "team-7";
  fields.userId = "user-7";
  fields.startedAt = std::chrono::system_clock::now();
  fields.microphoneWasEnabled = true;
  RecordingUploadContext::Targets targets;
  targets.mainVideo = start.main_video;
  targets.aiInferenceVideo = start.ai_inference_video_multipart;
  targets.companionUrls = start.upload_urls;
  auto context = std::make_shared<RecordingUploadContext>(std::move(fields), targets,
                                                          RecordingUploadContext::LiveSessions{});

  // First attempt: everything goes up, then the service answers 500.
  service.state().faults.add(
      Fault::status("POST", "/api/app/team/.*/recording/v2/.*/complete", 500, {}, -1));
  controller->upload(context, video, spoken, microphone);
  auto job = controller->job(id);
  settle(job);
  ASSERT_EQ(job->card().phase.value(), Phase::paused(UploadJob::kUnreachableText));
  EXPECT_EQ(job->lastRoute(), UploadJob::Route::sessionFiles);
  ASSERT_TRUE(store->hasEntry(id));
  // Resuming kept uploads again makes no second job of it.
  controller->resumeStoredUploads();
  EXPECT_EQ(controller->jobs().size(), 1u);

  // Second attempt, from the kept copy: parts stall and the connection of
  // the completion drops.
  service.state().faults.clear();
  service.state().faults.add(Fault::drop("POST", "/api/app/team/.*/recording/v2/.*/complete", -1));
  storage.addFault(StorageFault::stall(std::chrono::milliseconds(1500)).forParts());
  storage.addFault(StorageFault::reset().forParts().times(2));
  controller->connectivityRestored();
  settle(job);
  ASSERT_EQ(kindOf(job), PhaseKind::paused);
  EXPECT_EQ(job->lastRoute(), UploadJob::Route::storedCopy);

  // Third attempt: the service behaves.
  service.state().faults.clear();
  controller->connectivityRestored();
  settle(job);
  ASSERT_EQ(job->card().phase.value(), Phase::done());
  EXPECT_EQ(job->attempts(), 3);

  const auto recording = endpoints->recording(id);
  ASSERT_TRUE(recording && recording->completion);
  const json::Json& body = *recording->completion;
  EXPECT_TRUE(stored(body["main_video_s3_key"].get<std::string>()) == videoBytes);
  EXPECT_TRUE(stored(recording->companionKeys.at("audio")) == spokenBytes);
  EXPECT_TRUE(stored(recording->companionKeys.at("microphone_audio")) == microphoneBytes);
  store->waitForPendingWork();
  EXPECT_FALSE(store->hasEntry(id));
  EXPECT_EQ(store->activeUploadState(), PendingUploadStore::ActiveUploadState::none);
  // The dropped part connections were ridden out by the part retries.
  EXPECT_TRUE(log.contains("upload attempt 1/")) << log.text();
}

}  // namespace
}  // namespace quendix::test
