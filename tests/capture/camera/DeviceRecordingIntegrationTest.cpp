#include <gtest/gtest.h>

#include <thread>

#include "capture/camera/DeviceRecordingOperation.h"
#include "foundation/UserDefaults.h"
#include "platform/audio/fake/FakeAudioFileWriter.h"
#include "platform/camera/fake/FakeDeviceCaptureSession.h"
#include "platform/camera/fake/FakeExternalCaptureDevices.h"
#include "platform/camera/fake/FakeUsbBus.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_session/RecordingState.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/multipart/MainVideoStreamingUploader.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

const char* kPadId = "00008103-000A1B2C3D4E5F60";

// An iPad recording from start to completion against the local service:
// the device contract goes out with the start, the service confirms the
// capture source, the video goes to storage through its multipart upload,
// and the completion carries the device details.
class DeviceRecordingIntegration : public test::UploadIntegrationFixture {};

TEST_F(DeviceRecordingIntegration, IPadRecordingCompletesWithItsDetails) {
  auto defaults = UserDefaults::inMemory();
  RecordingState state(*defaults);
  auto center = RecordingSessionCenter::create(*defaults);
  auto usb = std::make_shared<FakeUsbBus>();
  usb->plug({4779, "iPad Air", kPadId});
  auto catalogue = std::make_shared<FakeExternalCaptureDevices>();
  catalogue->connect({kPadId, "Studio", "Apple Inc.", "iOS Device", true, true});
  auto discovery = DeviceCaptureDiscovery::make(
      {usb, catalogue, std::make_shared<FakeCameraAuthorization>()});
  discovery->start();
  loop.runPending();
  ASSERT_EQ(discovery->devices.value().at(0).kind, DeviceKind::iPad);

  FakeDeviceCaptureSession::Script script;
  script.localizedName = "Studio";
  script.modelId = "iPad13,16";
  script.ports = {"video"};
  script.formats = {{1640, 2360, 875704438, {{1, 60}}}};
  auto pad = std::make_shared<FakeDeviceCaptureSession>(script);
  FakeDeviceCaptureSessions sessions;
  sessions.add(kPadId, pad);
  FakeAudioFileWriterFactory audioFiles;

  auto services = std::make_shared<DeviceRecordingServices>();
  services->state = &state;
  services->center = center.get();
  services->discovery = discovery.get();
  services->captureSessions = &sessions;
  services->recorderEnvironment = {FakeAssetWriter::factory(), &audioFiles};
  services->onMain = [](const std::function<void()>& f) { DispatchQueue::main().sync(f); };
  services->createTempFile = [this](std::string_view name, std::string_view ext, std::string_view) {
    return dir.path() / (std::string(name) + "." + std::string(ext));
  };
  services->fetchCurrentTeam = [] { return std::string("team-1"); };
  services->startSession = [this, &state](const std::string& team, const std::string& type,
                                          const std::string& details, const json::Json& extra) {
    const auto started = api->start(team, type, details, extra.get<json::Json::object_t>());
    state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(started.main_video);
    return DeviceRecordingServices::StartAnswer{started.team_public_id.value_or(team),
                                                started.recording_id, started.capture_source};
  };
  services->cancelStartedRecording = [this, &defaults](const std::string& team) {
    api->cancel(team, *defaults->stringForKey("recordingId"));
  };

  std::atomic<bool> started{false};
  std::thread picture([&] {
    while (!started) {
      if (pad->isRunning()) pad->pushVideo(1640, 2360, MediaTime::hostNow());
      std::this_thread::sleep_for(5ms);
    }
  });
  std::shared_ptr<DeviceRecordingSession> session;
  try {
    session = run<std::shared_ptr<DeviceRecordingSession>>(
        [&] { return device_recording_operation::startRecording(kPadId, services); });
  } catch (...) {
    started = true;
    picture.join();
    throw;
  }
  started = true;
  picture.join();
  const auto recordingId = *defaults->stringForKey("recordingId");
  ASSERT_TRUE(session);

  pad->pushVideo(2360, 1640, MediaTime::hostNow() + MediaTime::make(1, 2));  // turned
  // The in-memory writer keeps its samples; the file stands for what the
  // real writer leaves.
  test::makeFile(dir.path() / "video.mp4", 6'000'000);
  const auto result = session->complete();
  const auto handle = *state.mainVideoUpload;
  MainVideoStreamingUploader uploader("team-1", recordingId, handle.upload_id, handle.s3_key, api);
  const auto key = run<std::string>([&] { return uploader.upload(result.videoURL); });

  ASSERT_TRUE(state.deviceCaptureComplete);
  CompleteRecordingInput input;
  input.mainVideoS3Key = key;
  input.extraParameters = state.deviceCaptureComplete->parameters.get<json::Json::object_t>();
  const auto editor = run<std::string>([&] { return api->complete("team-1", recordingId, input); });
  EXPECT_NE(editor.find("/editor/" + recordingId), std::string::npos);

  const auto stored = recordings->recording(recordingId);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->completion.has_value());
  const auto& body = *stored->completion;
  EXPECT_EQ(body["capture_source"], "device_usb");
  EXPECT_EQ(body["interaction_capture_mode"], "none");
  EXPECT_EQ(body["form_factor"], "tablet");
  const auto details = json::parse(body["device_capture"].get<std::string>());
  EXPECT_EQ(details["device_kind"], "ipad");
  EXPECT_EQ(details["video_width"], 1640);
  EXPECT_EQ(details["video_height"], 2360);
  EXPECT_EQ(details["initial_orientation"], "portrait");
  ASSERT_EQ(details["orientation_changes"].size(), 1u);
  EXPECT_EQ(details["orientation_changes"][0]["orientation"], "landscape");
  EXPECT_EQ(details["device_audio_present"], false);
  discovery->stop();
}

}  // namespace
}  // namespace quendix
