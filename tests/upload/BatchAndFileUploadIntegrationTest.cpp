#include <gtest/gtest.h>

#include "foundation/DispatchQueue.h"
#include "upload/multipart/MainVideoStreamingUploader.h"
#include "upload/UploadIntegrationFixture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using local_service::StorageFault;
using test::UploadIntegrationFixture;

class BatchAndFileUpload : public UploadIntegrationFixture {};

TEST_F(BatchAndFileUpload, BatchUploadOfTheCameraVideoRidesOutStorageFaults) {
  cameraOn = true;
  const auto started = startRecording();
  ASSERT_TRUE(started.camera_video_multipart.has_value());
  const auto& camera = *started.camera_video_multipart;
  const auto file = dir / "camera.mp4";
  test::makeFile(file, 12'000'000);
  storage.addFault(StorageFault::missingEtag().forPart(2));
  storage.addFault(StorageFault::reset().forPart(3));
  storage.addFault(StorageFault::stall(300ms).forPart(1));

  MainVideoStreamingUploader uploader("team-1", started.recording_id, camera.upload_id,
                                      camera.s3_key, api);
  const auto key = run<std::string>([&] { return uploader.upload(file); });
  EXPECT_EQ(key, camera.s3_key);
  const auto object = storage.objectFile(key);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(sha256(*object), sha256(file));

  // Parts 2 and 3 were each sent twice: the answer without ETag and the
  // reset connection were retried.
  std::map<std::int64_t, int> sends;
  for (const auto& put : partPuts(camera.upload_id)) ++sends[put.partNumber.value_or(0)];
  EXPECT_EQ(sends, (std::map<std::int64_t, int>{{1, 1}, {2, 2}, {3, 2}}));
  EXPECT_EQ(log.lines("MainVideoBatchUpload: part 2 upload attempt 1/4 failed").size(), 1u);
  EXPECT_EQ(log.lines("MainVideoBatchUpload: part 3 upload attempt 1/4 failed").size(), 1u);
  // Asked and completed at the main-video endpoints with the camera upload.
  EXPECT_EQ(service.state().requests.matching(".*/main-video/part-urls").size(), 1u);
  EXPECT_EQ(service.state().requests.matching(".*/main-video/complete-multipart").size(), 1u);
  EXPECT_EQ(log.text().find("Signature="), std::string::npos);
}

TEST_F(BatchAndFileUpload, PutFileStreamsACompanionFileWithProgress) {
  const auto started = startRecording();
  const auto file = dir / "audio.m4a";
  test::makeFile(file, 3'000'000);
  std::vector<double> fractions;
  bool allOnMain = true;
  run<int>([&] {
    api->putFile(file, started.upload_urls.audio, "audio/mp4", [&](double fraction) {
      allOnMain = allOnMain && DispatchQueue::main().isCurrent();
      fractions.push_back(fraction);
    });
    return 0;
  });
  const auto object = storage.objectFile(started.upload_urls.audio.file_path);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(sha256(*object), sha256(file));
  ASSERT_FALSE(fractions.empty());
  EXPECT_TRUE(allOnMain);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  const auto puts = storage.requests();
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].header("Content-Type"), "audio/mp4");
  EXPECT_FALSE(puts[0].header("Authorization").has_value());
  EXPECT_FALSE(puts[0].header("Accept-Language").has_value());
}

TEST_F(BatchAndFileUpload, PutFileFailuresAreNetworkErrorsWithoutTheSignature) {
  const auto started = startRecording();
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::filesystem::path file;
  };
  const auto present = dir / "events.json";
  test::writeFile(present, "[]");
  const Case cases[] = {
      {"missing local file", [] {}, dir / "missing.json"},
      {"expired address", [&] { storage.expireIssuedUrls(); }, present},
      {"storage refuses", [&] { storage.addFault(StorageFault::status(503).forFiles()); }, present},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    try {
      run<int>([&] {
        api->putFile(c.file, started.upload_urls.events, "application/json");
        return 0;
      });
      ADD_FAILURE() << "no error";
    } catch (const APIError& e) {
      EXPECT_EQ(e.kind(), APIError::Kind::networkError) << e.debugDescription();
      EXPECT_EQ(std::string(e.what()).find("Signature"), std::string::npos);
    }
  }
  EXPECT_FALSE(storage.objectFile(started.upload_urls.events.file_path).has_value());
  EXPECT_EQ(log.text().find("Signature="), std::string::npos);
}

TEST_F(BatchAndFileUpload, RecordingLifecycleAgainstTheService) {
  cameraOn = true;
  const auto started = startRecording();
  EXPECT_TRUE(started.isUsable());
  const auto id = started.recording_id;
  run<int>([&] {
    api->restart("team-1", id);
    return 0;
  });
  EXPECT_EQ(recordings->recording(id)->restarts, 1);

  // Completion wants the main video in storage.
  CompleteRecordingInput input;
  input.mainVideoS3Key = started.main_video.s3_key;
  input.eventsFilePath = started.upload_urls.events.file_path;
  input.normalizedEventsFilePath = started.upload_urls.normalized_events.file_path;
  input.segmentsManifestFilePath = started.upload_urls.segments_manifest.file_path;
  input.durationMs = 4200;
  input.viewport = {1280, 720, 1};
  try {
    run<std::string>([&] { return api->complete("team-1", id, input); });
    ADD_FAILURE() << "completed without a main video";
  } catch (const APIError& e) {
    EXPECT_EQ(e, APIError::serverError("The main video is not in storage."));
  }
  const auto file = dir / "main.mp4";
  test::makeFile(file, 100'000);
  MainVideoStreamingUploader uploader("team-1", id, started.main_video.upload_id,
                                      started.main_video.s3_key, api);
  run<std::string>([&] { return uploader.upload(file); });
  const auto editor = run<std::string>([&] { return api->complete("team-1", id, input); });
  EXPECT_EQ(editor, service.baseURL() + "/editor/" + id);
  EXPECT_EQ(recordings->recording(id)->completion->at("viewport_dimensions"),
            R"({"width":1280,"height":720,"pixel_ratio":1})");

  api->reportFailure("team-1", id, "Upload failed", "upload", "log line");
  ASSERT_TRUE(loop.runUntil([&] { return !recordings->recording(id)->failureReports.empty(); }));
  EXPECT_EQ(recordings->recording(id)->failureReports.at(0).at("error_phase"), "upload");

  run<int>([&] {
    api->cancel("team-1", id);
    return 0;
  });
  EXPECT_TRUE(recordings->recording(id)->cancelled);
}

}  // namespace
}  // namespace quendix
