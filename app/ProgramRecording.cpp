#include "ProgramRecording.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "ProgramEngine.h"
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
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "permissions/PermissionsManager.h"
#include "platform/audio/SoundServer.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "recording_files/TempFileManager.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_preferences/RecordingPreferences.h"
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
void giveFocusToTheRecordedSide(const RecordingState& state) {
  if (const auto window = state.window) {
    design::x11::giveFocus(window->windowID);
  } else {
    design::x11::returnFocus(true);
  }
}

}  // namespace

// In the order they are made: the manager and the resources reach the
// assembly, and go first.
struct ProgramRecording::Parts {
  Parts(ProgramSession& session, ProgramRecordingHUD& hud, hud::RecordingBarController& bar,
        std::shared_ptr<ScreenCaptureProvider> screen, std::shared_ptr<SoundServer> server,
        const std::shared_ptr<InputSystem>& input,
        std::shared_ptr<SharedCameraCaptureSession> cameraSession, UserDefaults& defaults,
        std::shared_ptr<const RecordingPreferences> recordingPreferences,
        const ProgramUploads& programUploads)
      : provider(std::move(screen)),
        sound(std::move(server)),
        camera(std::move(cameraSession)),
        preferences(std::move(recordingPreferences)),
        uploads(programUploads),
        tracker(EventTracker::create(EventTracker::maxBufferedEvents,
                                     {GlobalEventMonitor::create(input), input})) {
    if (!sound) Logger::warning("No sound server: recordings have no microphone or system audio");
    ScreenCaptureProvider* capture = provider.get();
    RecordingState* state = &session.state;
    PermissionsManager* permissions = &session.permissions;
    std::shared_ptr<SystemProtectionManager> protection = session.protection;
    assembly = std::make_unique<RecordingAssembly>(RecordingAssembly::Environment{
        *provider,
        ownWindows,
        defaults,
        session.state,
        *session.sessions,
        *uploads.tempFiles.get(),
        *preferences,
        *tracker,
        *camera,
        [&session]() -> RecordingManager& { return session.manager(); },
        [service = uploads.service.get()](
            MultipartUploadKind kind, const std::string& team, const std::string& id,
            const std::string& upload, const std::string& key, const std::filesystem::path& file) {
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file, service);
        },
        sound,
        [protection] { return protection->enableRecordingProtections(); },
        [permissions] {
          const auto [granted, visible] = permissions->verifyScreenRecordingAccess();
          return ScreenRecordingCompanions::ScreenAccess{granted, visible};
        },
        {.dismissCountdown =
             [&hud, state] {
               hud.countdownCard().close();
               giveFocusToTheRecordedSide(*state);
             },
         .recordingBar = [&bar] { return hud::barSnapshot(bar); },
         .showRecordingBar = [&bar] { bar.show(); },
         .bringRecordingBarToFront = [&bar] { bar.bringToFront(); },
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
  const ProgramUploads uploads;
  const std::shared_ptr<EventTracker> tracker;
  const OwnWindowRegistry ownWindows;
  // The typed text's masking, for the manager.
  SystemMaskingRandom masking;
  std::unique_ptr<RecordingAssembly> assembly;
  Subscription unrecordedEnds;
  Subscription heapReturns;
  std::optional<RecordingResourceManager> resources;
  std::optional<RecordingManager> manager;
};

ProgramRecording::ProgramRecording(
    ProgramSession& session, ProgramAccount& account, RecordingManager::Neighbours neighbours,
    ProgramRecordingHUD& hud,
    hud::RecordingBarController& bar, LauncherErrors launcher,
    std::shared_ptr<ScreenCaptureProvider> capture, std::shared_ptr<SoundServer> sound,
    std::shared_ptr<InputSystem> input, std::shared_ptr<SharedCameraCaptureSession> camera,
    UserDefaults& defaults, std::shared_ptr<const RecordingPreferences> preferences,
    const ProgramUploads& uploads)
    : session_(session),
      parts_(std::make_unique<Parts>(session, hud, bar, std::move(capture), std::move(sound), input,
                                     std::move(camera), defaults, std::move(preferences),
                                     uploads)) {
  Parts& p = *parts_;
  neighbours.tracks = &p.assembly->tracks();

  // A start that never went live, however it ended, leaves none of what it
  // showed around its target (the error, on the card or the launcher, stays).
  p.unrecordedEnds = hud::observeUnrecordedEnds(*session.sessions, [&hud] {
    hud.removeScrims();
    hud.clearTargetSelection();
  });
  // Once a recording is no longer live its capture, encoders and pictures
  // are gone: their pages go back to the system now rather than whenever a
  // later block happens to reuse them.
  p.heapReturns = session.sessions->live.subscribeToChanges(
      [wasLive = false](const RecordingSessionCenter::Snapshot& live) mutable {
        const bool isLive = live.phase.has_value();
        if (wasLive && !isLive) returnFreeHeapPages();
        wasLive = isLive;
      });
  const RecordingErrorHandler::Presenter presenter{
      .clearTargetSelection = [&hud] { hud.clearTargetSelection(); },
      .closeCountdown = [&hud] { hud.countdownCard().close(); },
      .showWorkspaceForbidden = launcher.showWorkspaceForbidden.get(),
      .showStartError = launcher.showStartError.get()};
  missing_ = neighbours.missing();
  for (const auto& port : presenter.missing()) missing_.push_back("errors.presenter." + port);
  // Without every neighbour there is no manager to make: the first use of
  // it says so, and the builders test names what was left out.
  if (!missing_.empty()) return;
  RecordingAssembly* assembly = p.assembly.get();
  p.resources.emplace(resourceNeighbours(
      session, p.uploads.tempFiles.get(), [assembly] { assembly->cancelAIInference(); },
      [&hud, &bar] {
        hud.removeScrims();
        hud.clearTargetSelection();
        bar.tearDown();
      }));
  p.manager.emplace(RecordingManager::Environment{
      session.state, *session.sessions,
      RecordingAPIManager(recordingAPINeighbours(account, session.state, p.uploads.service.get(),
                                                 [&hud] { hud.clearTargetSelection(); })),
      RecordingErrorHandler(errorHandlerNeighbours(session, *p.resources, presenter)), *p.resources,
      RecordingFailureReport(failureReportNeighbours(p.uploads.service.get())), *p.preferences, *neighbours.tracks,
      *neighbours.services, *neighbours.countdown, *neighbours.controls, *neighbours.start,
      p.masking});
  session.open(*p.manager);
}

ProgramRecording::~ProgramRecording() {
  if (parts_->manager)
    session_.close([assembly = parts_->assembly.get()] { assembly->waitForBackgroundWork(); });
}

RecordingAssembly& ProgramRecording::assembly() {
  return *parts_->assembly;
}

ProgramStartServices::ProgramStartServices(AppUpdater& updater,
                                           std::shared_ptr<WindowServer> windows,
                                           StartupSoundPlayer& sound,
                                           std::shared_ptr<const RecordingPreferences> preferences,
                                           RecordingState& state,
                                           std::shared_ptr<const TempFileManager> tempFiles)
    : updater_(updater),
      preparation_(std::move(windows)),
      sound_(sound),
      preferences_(std::move(preferences)),
      state_(state),
      tempFiles_(std::move(tempFiles)) {}

bool ProgramStartServices::allowsRecording() {
  return updater_.allowsRecording();
}

std::optional<std::int64_t> ProgramStartServices::freeDiskSpace() {
  std::error_code error;
  const auto space = std::filesystem::space(tempFiles_->temporaryDirectory(), error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(space.available);
}

void ProgramStartServices::focusWindow(const CaptureWindow& window) {
  preparation_.focusAndMakeVisibleForWindow(&window, false);
}

void ProgramStartServices::showSystemAudioSkippedNoticeIfNeeded() {
  SystemAudioRecordingOperation::showSkippedNoticeIfNeeded(*preferences_, state_);
}

std::optional<double> ProgramStartServices::playStartCue() {
  return sound_.playFromStart();
}

hud::RecordingPermissionGate recordingPermissionGate(PermissionsManager& permissions,
                                                     PermissionsManager::Probes probes,
                                                     std::function<void()> hideLauncher,
                                                     std::function<void()> showSetup) {
  const auto shared = std::make_shared<PermissionsManager::Probes>(std::move(probes));
  hud::RecordingPermissionGate gate;
  // The published flags follow on the main queue; the answer here is the
  // probes' own.
  gate.refresh = [&permissions] {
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
