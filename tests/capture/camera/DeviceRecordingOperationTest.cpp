#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "capture/camera/DeviceRecordingOperation.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/audio/fake/FakeAudioFileWriter.h"
#include "platform/camera/fake/FakeDeviceCaptureSession.h"
#include "platform/camera/fake/FakeExternalCaptureDevices.h"
#include "platform/camera/fake/FakeUsbBus.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

const char* kPhoneId = "00008030-001A2B3C4D5E6F70";

// A device recording over fakes of the service, the phone, the microphone
// and the live upload, on a virtual clock.
class DeviceOperationTest : public ::testing::Test {
 protected:
  DeviceOperationTest() {
    folder_ = std::filesystem::temp_directory_path() / ("quendix-devop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    catalogue_->connect({kPhoneId, "Ana’s iPhone", "Apple Inc.", "iOS Device", true, true});
    discovery_ = DeviceCaptureDiscovery::make({usb_, catalogue_, authorization_});
    discovery_->start();
    loop_.runPending();
    phone_ = std::make_shared<FakeDeviceCaptureSession>(FakeDeviceCaptureSession::Script{});
    sessions_.add(kPhoneId, phone_);

    services_->state = &state_;
    services_->center = center_.get();
    services_->discovery = discovery_.get();
    services_->captureSessions = &sessions_;
    services_->recorderEnvironment = {FakeAssetWriter::factory(&writers_), &audioFiles_};
    services_->onMain = [](const std::function<void()>& f) { f(); };
    services_->createTempFile = [this](std::string_view name, std::string_view ext, std::string_view id) {
      return folder_ / (std::string(id) + "-" + std::string(name) + "." + std::string(ext));
    };
    services_->cleanupTempFiles = [this](const std::string& id) { calls_.push_back("cleanup " + id); };
    services_->writeSessionMarker = [this](const RecordingSessionMarker& m) {
      calls_.push_back("marker " + m.recordingId + " " + m.teamId);
    };
    services_->beginRecordingType = [this](const std::string& type, const std::string& details) {
      calls_.push_back("type " + type + " " + details);
    };
    services_->handOffTeamId = [this] { return handOffTeam_; };
    services_->clearHandOff = [this] { calls_.push_back("clear hand-off"); };
    services_->fetchCurrentTeam = [] { return std::string("team-1"); };
    services_->startSession = [this](const std::string& team, const std::string& type,
                                     const std::string& details, const json::Json& extra) {
      startExtra_ = extra;
      calls_.push_back("start " + team + " " + type + " " + details);
      return DeviceRecordingServices::StartAnswer{team, "rec-42", captureSource_};
    };
    services_->cancelStartedRecording = [this](const std::string& team) { calls_.push_back("cancel " + team); };
    services_->prepareMicrophone = [this] { calls_.push_back("prepare mic"); };
    services_->armMicrophone = [this] { calls_.push_back("arm mic"); };
    services_->microphoneHeld = [this] { return micHeld_; };
    services_->microphoneEnabled = [this] { return micHeld_; };
    services_->microphoneComplete = [this] { return micTracks_; };
    services_->cancelMicrophone = [this] { calls_.push_back("cancel mic"); };
    services_->startMainVideoLiveUpload = [this](const std::filesystem::path&) { return liveUpload_; };
    services_->finishRecording = [this](const DeviceCaptureError& e) {
      std::lock_guard lock(finishedMutex_);
      finished_.push_back(e);
    };
    services_->observeSleep = [this](std::function<void()> handler) {
      sleepHandler_ = handler;
      return Subscription([this] { sleepHandler_ = nullptr; });
    };
  }
  ~DeviceOperationTest() override {
    state_.deviceRecording.reset();  // ends its observing while the fakes live
    discovery_->stop();
    loop_.runPending();
    std::filesystem::remove_all(folder_);
  }

  // Starts on this (main) thread while a helper feeds pictures, or lets
  // the first-frame time-out pass.
  std::shared_ptr<DeviceRecordingSession> start(bool pictures = true) {
    std::atomic<bool> done{false};
    std::thread helper([&] {
      while (!done) {
        if (pictures) {
          // Pictures flow once the recorder has started the session.
          if (phone_->isRunning()) phone_->pushVideo(1170, 2532, MediaTime::hostNow());
        } else {
          clock_.advance(1s);
        }
        std::this_thread::sleep_for(1ms);
      }
    });
    std::shared_ptr<DeviceRecordingSession> session;
    try {
      session = device_recording_operation::startRecording(kPhoneId, services_);
    } catch (...) {
      done = true;
      helper.join();
      throw;
    }
    done = true;
    helper.join();
    return session;
  }
  template <typename E>
  E startFailure(bool pictures = true) {
    try {
      start(pictures);
    } catch (const E& e) {
      return e;
    }
    ADD_FAILURE() << "the start did not fail as expected";
    throw std::runtime_error("no failure");
  }
  bool called(const std::string& call) const {
    return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
  }

  MainLoop loop_;
  VirtualClock clock_;
  ScopedClock scoped_{clock_};
  test::LogCapture log_;
  std::filesystem::path folder_;
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  RecordingState state_{*defaults_};
  std::shared_ptr<RecordingSessionCenter> center_ = RecordingSessionCenter::create(*defaults_);
  std::shared_ptr<FakeUsbBus> usb_ = std::make_shared<FakeUsbBus>();
  std::shared_ptr<FakeExternalCaptureDevices> catalogue_ = std::make_shared<FakeExternalCaptureDevices>();
  std::shared_ptr<FakeCameraAuthorization> authorization_ = std::make_shared<FakeCameraAuthorization>();
  std::shared_ptr<DeviceCaptureDiscovery> discovery_;
  std::shared_ptr<FakeDeviceCaptureSession> phone_;
  FakeDeviceCaptureSessions sessions_;
  std::vector<std::shared_ptr<FakeAssetWriter>> writers_;
  FakeAudioFileWriterFactory audioFiles_;
  std::shared_ptr<DeviceRecordingServices> services_ = std::make_shared<DeviceRecordingServices>();

  std::vector<std::string> calls_;
  std::optional<std::string> handOffTeam_;
  std::optional<std::string> captureSource_ = "device_usb";
  json::Json startExtra_;
  bool micHeld_ = false;
  std::optional<DeviceRecordingServices::MicrophoneTracks> micTracks_;
  bool liveUpload_ = true;
  std::mutex finishedMutex_;
  std::vector<DeviceCaptureError> finished_;
  std::function<void()> sleepHandler_;
};

TEST_F(DeviceOperationTest, RecordsAndCompletesWithTheDeviceDetails) {
  liveUpload_ = false;
  auto session = start();
  ASSERT_TRUE(session);
  EXPECT_EQ(state_.deviceRecording, session);
  EXPECT_EQ(center_->currentPhase(), RecordingSession::Phase::recording);
  EXPECT_EQ(center_->current()->recordingId(), "rec-42");
  EXPECT_TRUE(defaults_->boolForKey("isRecording"));
  EXPECT_EQ(state_.storedViewportDimensions, (ViewportDimensions{1170, 2532, 1}));
  EXPECT_EQ(startExtra_["capture_source"], "device_usb");
  EXPECT_EQ(startExtra_["device_model"], "iPhone");
  EXPECT_TRUE(called("start team-1 full_screen iPhone"));
  EXPECT_TRUE(called("type full_screen iPhone"));
  EXPECT_TRUE(called("marker rec-42 team-1"));
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] No main-video multipart handle — the video uploads after the recording"));
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Recording iPhone live: format=[1170x2532 420v fps=[1-60]]"));

  std::ofstream(folder_ / "rec-42-video.mp4") << "video bytes";
  clock_.advance(3s);
  const auto result = session->complete();
  EXPECT_EQ(result.videoURL, folder_ / "rec-42-video.mp4");
  EXPECT_TRUE(result.problems.empty());
  EXPECT_FALSE(state_.deviceRecording);
  EXPECT_FALSE(state_.systemAudioUrl);
  ASSERT_TRUE(state_.deviceCaptureComplete);
  EXPECT_EQ(state_.deviceCaptureComplete->recordingId, "rec-42");
  const auto details = json::parse(state_.deviceCaptureComplete->parameters["device_capture"].get<std::string>());
  EXPECT_EQ(details["device_kind"], "iphone");
  EXPECT_EQ(details["video_width"], 1170);
  EXPECT_EQ(details["initial_orientation"], "portrait");
  EXPECT_EQ(details["device_audio_present"], false);
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Completed: video=rec-42-video.mp4 deviceAudio=none mic=none problems=0"));
}

TEST_F(DeviceOperationTest, SecondRecordingIsRefusedWithoutTouchingTheFirst) {
  auto running = center_->begin(RecordingSession::Source::screen);
  const auto error = startFailure<DeviceCaptureError>();
  EXPECT_EQ(error, DeviceCaptureError(DeviceCaptureError::Kind::recordingAlreadyInProgress));
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(log_.find("Start failed"));
  EXPECT_EQ(center_->current(), running);
}

TEST_F(DeviceOperationTest, FailedStartsUndoWhatTheyDid) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool pictures;
    DeviceCaptureError error;
    bool cancelRequest;
  };
  const std::vector<Case> cases = {
      {"camera refused", [&] { authorization_->setStatus(CameraAuthorization::Status::denied); }, true,
       DeviceCaptureError(DeviceCaptureError::Kind::cameraAccessDenied), false},
      {"service does not confirm", [&] { captureSource_ = std::nullopt; }, true,
       DeviceCaptureError(DeviceCaptureError::Kind::serverDoesNotSupportDeviceCapture), true},
      {"no picture", [] {}, false, DeviceCaptureError::noVideoFrames(DeviceKind::iPhone), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    authorization_->setStatus(CameraAuthorization::Status::authorized);
    captureSource_ = "device_usb";
    handOffTeam_ = "team-link";
    calls_.clear();
    c.arrange();
    EXPECT_EQ(startFailure<DeviceCaptureError>(c.pictures), c.error);
    EXPECT_EQ(called("cancel team-link"), c.cancelRequest);
    EXPECT_EQ(called("clear hand-off"), c.cancelRequest);  // a link not yet used stays
    EXPECT_EQ(called("cleanup rec-42"), c.cancelRequest);
    EXPECT_TRUE(called("cancel mic"));
    EXPECT_FALSE(center_->current());
    EXPECT_FALSE(state_.deviceRecording);
    EXPECT_FALSE(defaults_->stringForKey("recordingId"));
    EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Start failed: " + c.error.errorDescription()));
  }
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Server didn't confirm capture_source (got nil) — cancelling"));
}

TEST_F(DeviceOperationTest, MissingMicrophoneFileBecomesOneNote) {
  micHeld_ = true;
  micTracks_ = DeviceRecordingServices::MicrophoneTracks{folder_ / "spoken.m4a", folder_ / "absent.m4a"};
  auto session = start();
  std::ofstream(folder_ / "rec-42-video.mp4") << "video bytes";
  const auto result = session->complete();
  EXPECT_EQ(result.problems,
            std::vector<std::string>{"The microphone audio couldn’t be saved, so this recording has no narration."});
  EXPECT_FALSE(result.microphoneAudioURL);
  EXPECT_FALSE(result.spokenAudioURL);
}

TEST_F(DeviceOperationTest, SleepAndInterruptionsFinishTheRecording) {
  auto session = start();
  ASSERT_TRUE(sleepHandler_);
  sleepHandler_();
  phone_->emitEvent(DeviceCaptureSession::Event::disconnected);
  (void)session->recorder()->currentStats();
  ASSERT_TRUE(loop_.runUntil([&] {
    std::lock_guard lock(finishedMutex_);
    return finished_.size() == 2;
  }));
  std::lock_guard lock(finishedMutex_);
  EXPECT_NE(std::find(finished_.begin(), finished_.end(),
                      DeviceCaptureError(DeviceCaptureError::Kind::computerWentToSleep)),
            finished_.end());
  EXPECT_NE(std::find(finished_.begin(), finished_.end(),
                      DeviceCaptureError::deviceDisconnected(DeviceKind::iPhone)),
            finished_.end());
  EXPECT_TRUE(log_.find(
      "[DEVICE_CAPTURE] The computer is going to sleep — finishing the device recording"));
}

}  // namespace
}  // namespace quendix
