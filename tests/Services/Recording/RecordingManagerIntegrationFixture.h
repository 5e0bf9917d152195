#pragma once

// One recording end to end through the manager's own entry points: the
// private X display captured by the real recorders, its input read by the
// real event tap, the test PulseAudio server for the microphone and system
// audio, and the local service with its storage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "RecordingAssembly.h"
#include "Services/Recording/QuietAPINeighbours.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingResourceManager.h"
#include "account/UserEndpoints.h"
#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/audio/PulseAudioCommands.h"
#include "capture/camera/SharedCameraCaptureSession.h"
#include "capture/screen/OwnWindowRegistry.h"
#include "events/EventTracker.h"
#include "events/GlobalEventMonitor.h"
#include "foundation/UserDefaults.h"
#include "platform/audio/linux/PulseAudioServer.h"
#include "platform/camera/fake/FakeCameraSystem.h"
#include "platform/files/linux/AvFormatMediaFileDuration.h"
#include "platform/input/linux/XInputSystem.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/video_writer/MediaProbe.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_preferences/AudioOutputProbe.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "support/InertRecordingNeighbours.h"
#include "support/MachineProcesses.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix::test {

// The default output plays into headphones, so the system audio is
// recorded beside the microphone.
class Headphones final : public AudioOutputProbe {
 public:
  std::optional<bool> defaultOutputIsHeadphones() const override { return true; }
};

class TeamOne : public UserEndpoints {
 public:
  CurrentUserTeam getCurrentUserTeam() override {
    CurrentUserTeam team;
    team.publicId = "team-1";
    team.name = "Team";
    return team;
  }
  RecordingServerConsent updateRecordingConsent(const std::string&, std::int64_t, bool) override {
    throw std::logic_error("not used");
  }
};

// The hand-over goes straight to the completion against the local service.
class CompletingServices : public InertRecordingServices {
 public:
  explicit CompletingServices(RecordingCompletion& completion) : completion_(completion) {}
  void enqueueUpload(std::shared_ptr<RecordingUploadContext> context, MediaFiles files) override {
    try {
      completion_.handleRecordingCompletion(*context, files.video, files.spokenAudio,
                                            files.microphoneAudio);
      completed = true;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  std::atomic<bool> completed{false};
  std::string failure;

 private:
  RecordingCompletion& completion_;
};

// Each test loads the sound it records (setMicrophone, PulseAudio modules)
// after SetUp.
class RecordingManagerIntegration : public UploadIntegrationFixture {
 protected:
  RecordingManagerIntegration() {
    RecordingAPIService::Neighbours n = quietNeighbours();
    n.isMicrophoneEnabled = [] { return true; };
    n.systemAudioEnabled = [] { return true; };
    api = std::make_shared<RecordingAPIService>(environment, std::move(n));
  }

  void SetUp() override {
    ASSERT_TRUE(display.isRunning()) << "Xvfb and openbox are needed (scripts/install-deps.sh)";
    ASSERT_TRUE(windows.isConnected());
    auto connected = PulseAudioServer::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    sound = connected.value;
    defaults->set(RecordingPreparation::kCountdownSecondsKey, std::int64_t{0});
    defaults->set(std::string(RecordingPreferences::kStartBeepKey), false);
    defaults->set(std::string(RecordingPreferences::kSystemAudioKey), true);

    // The program's own tracks over this test's display, state and service.
    assembly = std::make_unique<app::RecordingAssembly>(app::RecordingAssembly::Environment{
        provider,
        ownWindows,
        *settings,
        state,
        *sessions,
        tempFiles,
        preferences,
        *tracker,
        camera,
        [this]() -> RecordingManager& { return *manager; },
        [this](MultipartUploadKind kind, const std::string& team, const std::string& id,
               const std::string& upload, const std::string& key,
               const std::filesystem::path& file) {
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file, api);
        },
        sound,
        [this] { return protected_ = true; },
        [] {
          return ScreenRecordingCompanions::ScreenAccess{true, true};
        },
        {.dismissCountdown = [this] { countdownDismissed = true; },
         .recordingBar = [] { return ScreenRecordingCompanions::RecordingBar{}; },
         .showRecordingBar = [] {},
         .bringRecordingBarToFront = [] {},
         .showAreaScrim = [](const Rect&) {},
         .showCameraBubble = [] {},
         .hideCameraBubble = [] {},
         .windowBounds = [](std::uint32_t) { return std::optional<Rect>(); }}});

    completion = std::make_unique<RecordingCompletion>(RecordingCompletion::Environment::over(
        api, std::make_shared<AvFormatMediaFileDuration>(), tempFiles));
    services = std::make_unique<CompletingServices>(*completion);

    RecordingResourceManager::Neighbours r;
    r.state = [this]() -> RecordingState& { return state; };
    r.disableProtections = [] {};
    r.forceDisableProtections = [] {};
    r.cleanupTempFiles = [this](const std::string& id) { tempFiles.cleanupTempFiles(id); };
    r.cancelAudioRecorder = [](AudioRecorder& recorder) {
      if (auto* mic = dynamic_cast<MicrophoneRecorder*>(&recorder)) mic->cancel();
    };
    r.cancelAIInferenceRecorder = [this] { assembly->cancelAIInference(); };
    r.cancelCameraRecorder = [](CameraRecorder&) {};
    r.clearLiveRecordingUIFlag = [] { ScreenRecordingOperation::clearLiveRecordingUIFlag(); };
    r.removeLiveRecordingControls = [] {};
    resources = std::make_unique<RecordingResourceManager>(r);

    RecordingErrorHandler::Neighbours errors;
    errors.state = [this]() -> RecordingState& { return state; };
    errors.sessions = [this]() -> RecordingSessionCenter& { return *sessions; };
    errors.resources = [this]() -> RecordingResourceManager& { return *resources; };
    errors.presenter.showStartError = [this](const std::string& d, const std::string&) {
      shownError = d;
    };

    RecordingFailureReport::Neighbours reports;
    reports.logExcerpt = [](auto, std::size_t) { return std::optional<std::string>(); };
    reports.send = [](const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::optional<std::string>&) {};

    manager = std::make_unique<RecordingManager>(RecordingManager::Environment{
        state, *sessions, RecordingAPIManager(quietAPINeighbours(api, users, state)),
        RecordingErrorHandler(std::move(errors)), *resources,
        RecordingFailureReport(std::move(reports)), preferences, assembly->tracks(), *services,
        countdown, controls, start, masking});
  }

  // The microphone preference: the source of this name.
  void setMicrophone(const std::string& source) {
    defaults->set(std::string(RecordingPreferences::kMicrophoneSourceKey), DefaultsValue(source));
  }
  // Loads a PulseAudio module (pactl load-module arguments), unloaded after
  // the test; false when the server refused it.
  bool loadModule(const std::string& arguments) {
    const auto index = runCommand("pactl load-module " + arguments);
    if (index.empty()) return false;
    modules.push_back(index);
    return true;
  }

  void TearDown() override {
    if (manager) drive([this] { manager->waitForBackgroundWork(); });
    if (assembly) assembly->waitForBackgroundWork();
    if (auto mic = std::dynamic_pointer_cast<MicrophoneRecorder>(state.audioRecorder)) {
      mic->cancel();
    }
    if (state.screenCaptureRecorder) state.screenCaptureRecorder->cancel();
    if (assembly) assembly->cancelAIInference();
    tracker->forceResetEventMonitoring();
    windows.stopAnimation();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));  // the tap's teardown
    for (const auto& module : modules) unloadModule(module);
  }

  bool drive(const std::function<void()>& operation) {
    auto task = Task<>::detached([operation](std::stop_token) { operation(); });
    loop.runUntil([&] { return task.isFinished(); }, std::chrono::seconds(60));
    loop.runPending();
    return task.isFinished();
  }
  void let(std::chrono::milliseconds span) {
    loop.runUntil([] { return false; }, span);
  }
  // The window as the capture lists it, once the window manager has it.
  std::shared_ptr<CaptureWindow> captureWindow(xcb_window_t id) {
    for (int i = 0; i < 50; ++i) {
      for (const auto& candidate : provider.shareableContent(false, true).windows)
        if (candidate->windowID == id) return candidate;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  PrivateXDisplay display;
  XTestWindows windows{display.name()};
  X11ScreenCaptureProvider provider{display.name()};
  OwnWindowRegistry ownWindows;
  SystemMaskingRandom masking;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<UserDefaults> settings = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::shared_ptr<RecordingSessionCenter> sessions = RecordingSessionCenter::create(*defaults);
  RecordingPreferences preferences{*defaults, std::make_shared<Headphones>(), std::nullopt};
  // The camera is off in these recordings.
  SharedCameraCaptureSession camera{{std::make_shared<FakeCameraSystem>(),
                                     [this] { return preferences.selectedCameraSource(); }}};
  TempFileManager tempFiles{dir.path() / "recordings", nullptr, test::machineProcesses()};
  std::shared_ptr<InputSystem> input = std::make_shared<XInputSystem>(display.name());
  std::shared_ptr<GlobalEventMonitor> monitor = GlobalEventMonitor::create(input);
  std::shared_ptr<EventTracker> tracker =
      EventTracker::create(EventTracker::maxBufferedEvents, {monitor, input});

  std::shared_ptr<PulseAudioServer> sound;
  std::vector<std::string> modules;

  TeamOne users;
  InertCountdownCard countdown;
  InertRecordingControls controls;
  InertStartServices start;
  std::string shownError;
  std::atomic<bool> protected_{false};
  std::atomic<bool> countdownDismissed{false};
  std::unique_ptr<app::RecordingAssembly> assembly;
  std::unique_ptr<RecordingCompletion> completion;
  std::unique_ptr<CompletingServices> services;
  std::unique_ptr<RecordingResourceManager> resources;
  std::unique_ptr<RecordingManager> manager;
};

}  // namespace quendix::test
