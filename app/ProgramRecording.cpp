#include "ProgramRecording.h"

#include <filesystem>
#include <memory>

#include "ProgramEngine.h"
#include "ProgramLauncher.h"
#include "ProgramRecordingHUD.h"
#include "RecordingAssembly.h"
#include "Services/Recording/RecordingAPIManager.h"
#include "Services/Recording/RecordingErrorHandler.h"
#include "Services/Recording/RecordingFailureReport.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingResourceManager.h"
#include "capture/audio/SystemAudioRecorder.h"
#include "capture/camera/SharedCameraCaptureSession.h"
#include "capture/screen/OwnWindowRegistry.h"
#include "design/panels/widgets/X11Window.h"
#include "events/EventTracker.h"
#include "events/GlobalEventMonitor.h"
#include "foundation/HeapPolicy.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "permissions/PermissionsManager.h"
#include "platform/audio/SoundServer.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "recording_files/TempFileManager.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"
#include "shell/AppUpdater.h"
#include "shell/StartupSoundPlayer.h"
#include "upload/RecordingAPIService.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "window_sizing/RecordingPreparationManager.h"

namespace quendix::app {

namespace {

// At go-live the keyboard goes where the user works: to the recorded window,
// or back to the window our surfaces (launcher, area selector, countdown
// card) took it from.
void giveFocusToTheRecordedSide() {
  if (const auto window = RecordingState::shared().window) {
    design::x11::giveFocus(window->windowID);
  } else {
    design::x11::returnFocus(true);
  }
}

// Everything the program's recordings hold, made once and kept until the
// process ends (the manager and its tasks may still reach it during exit).
struct Program {
  Program(ProgramRecordingHUD& hud, std::shared_ptr<ScreenCaptureProvider> screen,
          std::shared_ptr<SoundServer> server, const std::shared_ptr<InputSystem>& input,
          std::shared_ptr<SharedCameraCaptureSession> cameraSession, UserDefaults& defaults,
          std::shared_ptr<const RecordingPreferences> recordingPreferences)
      : provider(std::move(screen)),
        sound(std::move(server)),
        camera(std::move(cameraSession)),
        preferences(std::move(recordingPreferences)),
        tracker(EventTracker::create(EventTracker::maxBufferedEvents,
                                     {GlobalEventMonitor::create(input), input})) {
    if (!sound) Logger::warning("No sound server: recordings have no microphone or system audio");
    ScreenCaptureProvider* capture = provider.get();
    assembly = std::make_unique<RecordingAssembly>(RecordingAssembly::Environment{
        *provider,
        ownWindows,
        defaults,
        RecordingState::shared(),
        RecordingSessionCenter::shared(),
        TempFileManager::shared(),
        *preferences,
        *tracker,
        *camera,
        []() -> RecordingManager& { return RecordingManager::shared(); },
        [](MultipartUploadKind kind, const std::string& team, const std::string& id,
           const std::string& upload, const std::string& key, const std::filesystem::path& file) {
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file,
                                                  RecordingAPIService::sharedHandle());
        },
        sound,
        [] { return SystemProtectionManager::shared().enableRecordingProtections(); },
        [] {
          const auto [granted, visible] =
              PermissionsManager::shared().verifyScreenRecordingAccess();
          return ScreenRecordingCompanions::ScreenAccess{granted, visible};
        },
        {.dismissCountdown =
             [&hud] {
               hud.countdownCard().close();
               giveFocusToTheRecordedSide();
             },
         .recordingBar =
             [] {
               auto bar = hud::RecordingBarController::shared();
               return bar ? hud::barSnapshot(*bar) : ScreenRecordingCompanions::RecordingBar{};
             },
         .showRecordingBar =
             [] {
               if (auto bar = hud::RecordingBarController::shared()) bar->show();
             },
         .bringRecordingBarToFront =
             [] {
               if (auto bar = hud::RecordingBarController::shared()) bar->bringToFront();
             },
         .showAreaScrim = [&hud](const Rect& area) { hud.showScrims(area); },
         .showCameraBubble = [&hud] { hud.showCameraBubble(); },
         .hideCameraBubble = [&hud] { hud.hideCameraBubble(); },
         .windowBounds = [capture](std::uint32_t windowID) -> std::optional<Rect> {
           try {
             for (const auto& window : capture->shareableContent(false, true).windows)
               if (window && window->windowID == windowID && window->isOnScreen)
                 return window->frame;
           } catch (const std::exception& e) {
             Logger::warning(std::string("The recorded window could not be read: ") + e.what());
           }
           return std::nullopt;
         }}});
  }

  const std::shared_ptr<ScreenCaptureProvider> provider;
  const std::shared_ptr<SoundServer> sound;
  const std::shared_ptr<SharedCameraCaptureSession> camera;
  const std::shared_ptr<const RecordingPreferences> preferences;
  const std::shared_ptr<EventTracker> tracker;
  const OwnWindowRegistry ownWindows;
  // The typed text's masking, for the manager.
  SystemMaskingRandom masking;
  std::unique_ptr<RecordingAssembly> assembly;
};

}  // namespace

std::vector<std::string> installProgramRecording(
    RecordingManager::Neighbours neighbours, ProgramRecordingHUD& hud, ProgramLauncher& launcher,
    std::shared_ptr<ScreenCaptureProvider> capture, std::shared_ptr<SoundServer> sound,
    std::shared_ptr<InputSystem> input, std::shared_ptr<SharedCameraCaptureSession> camera,
    UserDefaults& defaults, std::shared_ptr<const RecordingPreferences> preferences) {
  static NeverDestroyed<Program> program(hud, std::move(capture), std::move(sound), input,
                                         std::move(camera), defaults, std::move(preferences));
  neighbours.tracks = &program->assembly->tracks();
  launcher.connectRecordings(*program->assembly);

  // A start that never went live, however it ended, leaves none of what it
  // showed around its target (the error, on the card or the launcher, stays).
  static NeverDestroyed<Subscription> unrecordedEnds(
      hud::observeUnrecordedEnds(RecordingSessionCenter::shared(), [&hud] {
        hud.removeScrims();
        hud.clearTargetSelection();
      }));
  // Once a recording is no longer live its capture, encoders and pictures
  // are gone: their pages go back to the system now rather than whenever a
  // later block happens to reuse them.
  static NeverDestroyed<Subscription> heapReturns(
      RecordingSessionCenter::shared().live.subscribeToChanges(
          [wasLive = false](const RecordingSessionCenter::Snapshot& live) mutable {
            const bool isLive = live.phase.has_value();
            if (wasLive && !isLive) returnFreeHeapPages();
            wasLive = isLive;
          }));
  const RecordingErrorHandler::Presenter presenter{
      .clearTargetSelection = [&hud] { hud.clearTargetSelection(); },
      .closeCountdown = [&hud] { hud.countdownCard().close(); },
      .showWorkspaceForbidden =
          [&launcher](const std::string& message) { launcher.showWorkspaceForbidden(message); },
      .showStartError =
          [&launcher](const std::string& description, const std::string& details) {
            launcher.showStartError(description, details);
          }};
  auto missing = neighbours.missing();
  for (const auto& port : presenter.missing()) missing.push_back("errors.presenter." + port);
  // Without every neighbour there is no manager to make: the first use of
  // it says so, and the builders test names what was left out.
  if (!missing.empty()) return missing;
  static NeverDestroyed<RecordingResourceManager> resources(
      resourceNeighbours([] { program->assembly->cancelAIInference(); },
                         [&hud] {
                           hud.removeScrims();
                           hud.clearTargetSelection();
                           if (auto bar = hud::RecordingBarController::shared()) bar->tearDown();
                         }));
  static NeverDestroyed<RecordingManager> manager(RecordingManager::Environment{
      RecordingState::shared(), RecordingSessionCenter::shared(),
      RecordingAPIManager(recordingAPINeighbours([&hud] { hud.clearTargetSelection(); })),
      RecordingErrorHandler(errorHandlerNeighbours(*resources, presenter)), *resources,
      RecordingFailureReport(failureReportNeighbours()), *program->preferences, *neighbours.tracks,
      *neighbours.services, *neighbours.countdown, *neighbours.controls, *neighbours.start,
      program->masking});
  RecordingManager::installShared(*manager);
  return missing;
}

ProgramStartServices::ProgramStartServices(AppUpdater& updater,
                                           std::shared_ptr<WindowServer> windows,
                                           StartupSoundPlayer& sound,
                                           std::shared_ptr<const RecordingPreferences> preferences)
    : updater_(updater),
      preparation_(std::move(windows)),
      sound_(sound),
      preferences_(std::move(preferences)) {}

bool ProgramStartServices::allowsRecording() {
  return updater_.allowsRecording();
}

std::optional<std::int64_t> ProgramStartServices::freeDiskSpace() {
  std::error_code error;
  const auto space = std::filesystem::space(TempFileManager::shared().temporaryDirectory(), error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(space.available);
}

void ProgramStartServices::focusWindow(const CaptureWindow& window) {
  preparation_.focusAndMakeVisibleForWindow(&window, false);
}

void ProgramStartServices::showSystemAudioSkippedNoticeIfNeeded() {
  SystemAudioRecordingOperation::showSkippedNoticeIfNeeded(*preferences_, RecordingState::shared());
}

std::optional<double> ProgramStartServices::playStartCue() {
  return sound_.playFromStart();
}

hud::RecordingPermissionGate recordingPermissionGate(PermissionsManager::Probes probes,
                                                     std::function<void()> hideLauncher,
                                                     std::function<void()> showSetup) {
  const auto shared = std::make_shared<PermissionsManager::Probes>(std::move(probes));
  hud::RecordingPermissionGate gate;
  // The published flags follow on the main queue; the answer here is the
  // probes' own.
  gate.refresh = [] {
    auto& permissions = PermissionsManager::shared();
    permissions.checkAccessibilityPermission();
    permissions.checkInputMonitoringPermission();
  };
  gate.screenCaptureGranted = [shared] { return shared->screenCapturePreflight(); };
  gate.accessibilityTrusted = [shared] { return shared->accessibilityTrusted(); };
  gate.canCreateEventTap = [shared] { return shared->canCreateEventTap(); };
  gate.hideLauncher = [hideLauncher = std::move(hideLauncher)](bool) { hideLauncher(); };
  // The set-up window opens at its own pending step.
  gate.takePendingSetupAnchor = []() -> std::optional<std::string> { return std::nullopt; };
  gate.showSetup = [showSetup = std::move(showSetup)](const std::optional<std::string>&) {
    Logger::warning("Recording needs a permission that is missing: opening setup");
    showSetup();
  };
  return gate;
}

std::vector<CaptureDisplay> captureDisplays(ScreenCaptureProvider& capture) {
  std::vector<CaptureDisplay> displays;
  try {
    for (const auto& display : capture.shareableContent(false, false).displays)
      if (display) displays.push_back(*display);
  } catch (const std::exception& e) {
    Logger::warning(std::string("The displays could not be read: ") + e.what());
  }
  return displays;
}

}  // namespace quendix::app
