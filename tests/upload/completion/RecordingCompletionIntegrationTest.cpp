#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "api/APIEnvironment.h"
#include "api/AccountServices.h"
#include "events/EventJson.h"
#include "foundation/Files.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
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
#include "upload/completion/RecordingCompletion.h"
#include "upload/pending/PendingUploadCoordinator.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix {
namespace {

using local_service::LocalService;
using local_service::RecordingEndpoints;
using local_service::StorageServer;

// A recording made of real files (an H.264 fragmented MP4 from the ffmpeg
// program, AAC tracks, raw events) completed against the local service and
// its storage on loopback, through libcurl.
class RecordingCompletionIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.start();
    auto module = std::make_unique<RecordingEndpoints>(storage);
    endpoints_ = module.get();  // the service keeps it alive
    service.addModule(std::move(module));
    service.start();
    const auto session = service.state().tokens.issue("user-7", "team-7");

    environment = std::make_shared<APIEnvironment>(
        test::localServiceSettings(service, session.accessToken));
    RecordingAPIService::Neighbours neighbours = test::quietNeighbours();
    neighbours.isMicrophoneEnabled = [] { return true; };
    neighbours.systemAudioEnabled = [] { return true; };
    api = std::make_shared<RecordingAPIService>(environment, std::move(neighbours));
  }
  void TearDown() override { loop.runPending(); }

  template <typename T>
  T onTask(std::function<T()> body) {
    auto task = Task<T>::detached([body](std::stop_token) { return body(); });
    EXPECT_TRUE(loop.runUntil([&] { return task.isFinished(); }, std::chrono::seconds(120)));
    loop.runPending();
    return task.value();
  }

  RecordingCompletion::Environment completionEnvironment() {
    return RecordingCompletion::Environment::over(
        api, std::make_shared<AvFormatMediaFileDuration>(), tempFiles);
  }

  // The recording's files in its temporary folder, as the recorders leave them.
  struct Recording {
    StartRecordingData start;
    std::filesystem::path video, ai, spoken, microphone, system;
    std::vector<TrackedEventData> events;
    // The files' bytes, read before a successful run deletes the folder.
    std::string videoBytes, aiBytes, spokenBytes, microphoneBytes, systemBytes;
  };
  Recording record() {
    Recording r;
    r.start = onTask<StartRecordingData>(
        [this] { return api->start("team-7", "screen", "full_screen"); });
    const std::string id = r.start.recording_id;
    r.video = tempFiles.createTempFile("video", "mp4", id);
    r.ai = tempFiles.createTempFile("ai-inference-video", "mp4", id);
    r.spoken = tempFiles.createTempFile("spoken-audio", "m4a", id);
    r.microphone = tempFiles.createTempFile("microphone-audio", "m4a", id);
    r.system = tempFiles.createTempFile("system-audio", "m4a", id);
    const std::string fragmented =
        " -c:v libx264 -bf 0 -g 60 -movflags +empty_moov+default_base_moof -frag_duration 500000"
        " -video_track_timescale 60000";
    // Noise at a high bit rate: a main video of several 5 MiB parts.
    test::ffmpeg("-f lavfi -i testsrc2=size=1280x720:rate=30,noise=alls=60:allf=t -t 4 -b:v 24M" +
               fragmented,
           r.video);
    test::ffmpeg("-f lavfi -i testsrc=size=320x180:rate=10 -t 4" + fragmented, r.ai);
    test::ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=16000 -t 4 -c:a aac", r.spoken);
    test::ffmpeg("-f lavfi -i sine=frequency=660:sample_rate=48000 -t 4 -c:a aac", r.microphone);
    test::ffmpeg("-f lavfi -i sine=frequency=220:sample_rate=48000 -t 4 -c:a aac", r.system);
    auto event = [](std::int64_t x, std::int64_t y, std::int64_t t, const char* word) {
      TrackedEventData e;
      e.x = x;
      e.y = y;
      e.t = t;
      if (word) e.e = std::string(word);
      return e;
    };
    r.events = {event(10, 10, 100, nullptr), event(200, 150, 900, "left_click"),
                event(220, 160, 1800, nullptr), event(400, 300, 2600, "left_click")};
    r.videoBytes = files::readFile(r.video);
    r.aiBytes = files::readFile(r.ai);
    r.spokenBytes = files::readFile(r.spoken);
    r.microphoneBytes = files::readFile(r.microphone);
    r.systemBytes = files::readFile(r.system);
    return r;
  }

  static void expectSameBytes(const std::string& stored, const std::string& local,
                              const char* what) {
    EXPECT_TRUE(stored == local) << what << ": stored " << stored.size() << " bytes, local "
                                 << local.size() << " bytes"
                                 << (stored.starts_with("<not stored") ? " " + stored : "");
  }

  std::string stored(const std::string& key) {
    const auto file = storage.objectFile(key);
    if (!file) return "<not stored: " + key + ">";
    return files::readFile(*file);
  }

  // What the service holds after the run: byte-identical videos and audio,
  // the three JSON companions, and a completion naming them. Without `ai`
  // the AI-inference video is expected to be left out.
  void expectStored(const Recording& r, const std::string& main,
                    const std::optional<std::string>& ai) {
    const auto recording = endpoints()->recording(r.start.recording_id);
    ASSERT_TRUE(recording && recording->completion);
    const auto keys = recording->companionKeys;
    expectSameBytes(stored(main), r.videoBytes, "main video");
    if (ai) expectSameBytes(stored(*ai), r.aiBytes, "AI-inference video");
    expectSameBytes(stored(keys.at("audio")), r.spokenBytes, "spoken audio");
    expectSameBytes(stored(keys.at("microphone_audio")), r.microphoneBytes, "microphone audio");
    expectSameBytes(stored(keys.at("system_audio")), r.systemBytes, "system audio");
    EXPECT_EQ(stored(keys.at("events")), events::encodeEvents(r.events));
    for (const char* name : {"normalized_events", "segments_manifest"}) {
      const auto body = json::parse(stored(keys.at(name)));
      EXPECT_TRUE(body.is_array()) << name;
    }
    EXPECT_FALSE(events::decodeEvents(stored(keys.at("normalized_events"))).empty());

    const json::Json& body = *recording->completion;
    EXPECT_EQ(body["main_video_s3_key"], main);
    if (ai) {
      EXPECT_EQ(body["ai_inference_video_file_path"], *ai);
    } else {
      EXPECT_FALSE(body.contains("ai_inference_video_file_path"));
    }
    EXPECT_EQ(body["audio_file_path"], keys.at("audio"));
    EXPECT_EQ(body["microphone_audio_file_path"], keys.at("microphone_audio"));
    EXPECT_EQ(body["system_audio_file_path"], keys.at("system_audio"));
    EXPECT_EQ(body["events_file_path"], keys.at("events"));
    EXPECT_NEAR(body["duration"].get<double>(), 4000, 50);
    EXPECT_FALSE(body.contains("camera_video_file_path"));
  }

  RecordingEndpoints* endpoints() { return endpoints_; }

  test::LogCapture log;
  MainLoop loop;
  test::ScratchFolder scratch;
  StorageServer storage{StorageServer::Options{.dataDir = scratch / "storage"}};
  LocalService service{LocalService::Options{.dataDir = scratch / "service"}};
  RecordingEndpoints* endpoints_ = nullptr;
  std::shared_ptr<APIEnvironment> environment;
  std::shared_ptr<RecordingAPIService> api;
  TempFileManager tempFiles{scratch / "tmp", nullptr, test::machineProcesses()};
};

TEST_F(RecordingCompletionIntegration, ARecordingWithALiveMainVideoIsCompletedByteForByte) {
  const Recording r = record();
  const std::string id = r.start.recording_id;
  ASSERT_GT(std::filesystem::file_size(r.video), 2 * 5'242'880u) << "several parts wanted";

  // The main video streamed while "recording": its session polls the
  // finished file and sends what it may before the completion finishes it.
  auto live = LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo, "team-7", id,
                                               r.start.main_video.upload_id,
                                               r.start.main_video.s3_key, r.video, api);
  live->startPolling();
  // The AI-inference video streamed the same way, under its own endpoints.
  auto aiLive =
      LiveMultipartUploadSession::make(MultipartUploadKind::aiInferenceVideo, "team-7", id,
                                       r.start.ai_inference_video_multipart.upload_id,
                                       r.start.ai_inference_video_multipart.s3_key, r.ai, api);

  RecordingUploadContext::Fields fields;
  fields.recordingId = id;
  fields.teamId = "team-7";
  fields.userId = "user-7";
  fields.startedAt = std::chrono::system_clock::now();
  fields.rawEvents = r.events;
  fields.viewport = ViewportDimensions{1280, 720, 1};
  fields.microphoneWasEnabled = true;
  fields.systemAudioUrl = r.system;
  fields.aiInferenceVideoUrl = r.ai;
  RecordingUploadContext::Targets targets;
  targets.mainVideo = r.start.main_video;
  targets.aiInferenceVideo = r.start.ai_inference_video_multipart;
  targets.cameraVideo = r.start.camera_video_multipart;
  targets.companionUrls = r.start.upload_urls;
  RecordingUploadContext context(std::move(fields), targets,
                                 {{RecordingUploadContext::Track::mainVideo, live},
                                  {RecordingUploadContext::Track::aiInferenceVideo, aiLive}});

  RecordingCompletion completion(completionEnvironment());
  LockedValue<std::vector<double>> progress;
  const std::string editUrl = onTask<std::string>([&] {
    return completion.handleRecordingCompletion(
        context, r.video, r.spoken, r.microphone,
        [&](double f, const std::string&) { progress.withLock([&](auto& p) { p.push_back(f); }); },
        {});
  });

  EXPECT_EQ(editUrl, service.baseURL() + "/editor/" + id);
  expectStored(r, r.start.main_video.s3_key, r.start.ai_inference_video_multipart.s3_key);
  const auto values = progress.get();
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 1.0);
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
  // The temporary-file queue logs its clean-up into the log: it must be
  // done before the log is read.
  tempFiles.waitForPendingWork();
  EXPECT_TRUE(log.contains("finalising main video multipart upload"));
  EXPECT_FALSE(std::filesystem::exists(tempFiles.recordingDirectory(id)));
}

// The other road: the recording is kept as a local copy first, its
// temporary folder is gone (a relaunch), and the kept copy is completed
// with upload targets refreshed from the service.
TEST_F(RecordingCompletionIntegration, AKeptRecordingIsCompletedFromItsLocalCopy) {
  const Recording r = record();
  const std::string id = r.start.recording_id;
  PendingUploadStore store(
      {.rootDirectory = [this] { return std::optional(scratch / "PendingUploads"); },
       .files = std::make_shared<LinuxLocalFileSystem>(),
       .instances = std::make_shared<FakeInstanceRegistry>()});

  RecordingUploadContext::Fields fields;
  fields.recordingId = id;
  fields.teamId = "team-7";
  fields.startedAt = std::chrono::system_clock::now();
  fields.rawEvents = r.events;
  fields.microphoneWasEnabled = true;
  fields.systemAudioUrl = r.system;
  const RecordingUploadContext original(std::move(fields), {}, {});
  ASSERT_TRUE(onTask<bool>(
      [&] { return store.preserve(original, r.video, r.spoken, r.microphone, std::nullopt); }));
  tempFiles.removeRecordingDirectory(id);
  tempFiles.waitForPendingWork();

  const auto entries = store.allEntries();
  ASSERT_EQ(entries.size(), 1u);
  const auto& entry = entries[0];
  PendingUploadCoordinator::Environment coordinatorEnvironment;
  coordinatorEnvironment.refreshUploadTargets = [this](const std::string& team,
                                                       const std::string& recording) {
    return api->refreshUploadTargets(team, recording);
  };
  const auto context = onTask<std::shared_ptr<RecordingUploadContext>>([&] {
    return PendingUploadCoordinator::makeContext(entry, std::nullopt, nullptr,
                                                 coordinatorEnvironment);
  });
  EXPECT_EQ(context->rawEvents(), r.events);

  RecordingCompletion completion(completionEnvironment());
  const auto dir = entry.directory;
  const std::string editUrl = onTask<std::string>([&] {
    return completion.handleRecordingCompletion(*context, dir / entry.manifest.videoFile,
                                                dir / *entry.manifest.spokenAudioFile,
                                                dir / *entry.manifest.microphoneAudioFile);
  });
  EXPECT_EQ(editUrl, service.baseURL() + "/editor/" + id);

  // Only what the local copy holds went up; it has no AI-inference video.
  expectStored(r, r.start.main_video.s3_key, std::nullopt);

  store.remove(id);
  store.waitForPendingWork();
  EXPECT_TRUE(store.allEntries().empty());
}

}  // namespace
}  // namespace quendix
