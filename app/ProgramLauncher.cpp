#include "ProgramLauncher.h"

#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "ProgramAccount.h"
#include "ProgramDeviceRecording.h"
#include "ProgramEngine.h"
#include "ProgramOnboarding.h"
#include "ProgramRecordingHUD.h"
#include "ProgramSession.h"
#include "Services/Recording/RecordingManager.h"
#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/WorkspaceTargetStore.h"
#include "capture/audio/MicLevelMonitor.h"
#include "capture/audio/RecordingDevices.h"
#include "design/Announcer.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "launcher/CaptureScreenSource.h"
#include "launcher/CaptureWindowListSource.h"
#include "launcher/LauncherController.h"
#include "launcher/OutsideClickMonitors.h"
#include "launcher/widgets/LauncherDeviceRows.h"
#include "launcher/widgets/LauncherEventFilter.h"
#include "launcher/widgets/LauncherPanel.h"
#include "launcher/wiring/CaptureRecordingStarter.h"
#include "logging/Logger.h"
#include "permissions/PermissionsManager.h"
#include "platform/audio/SoundServer.h"
#include "platform/audio/linux/SystemMicrophoneAuthorization.h"
#include "platform/camera/CameraCapture.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/windows/WindowServer.h"
#include "recording_hud/CameraPreviewManager.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/HelpLinks.h"
#include "recording_hud/WindowTarget.h"
#include "recording_hud/widgets/CameraBubbleView.h"
#include "recording_preferences/AudioOutputProbe.h"
#include "recording_session/RecordingState.h"
#include "shell/SetupPermissionsModel.h"
#include "shell/ShortcutBindings.h"
#include "shell/StatusBarMenuController.h"
#include "shell/widgets/StatusItem.h"
#include "shell/widgets/StatusMenu.h"
#include "upload/jobs/UploadCardController.h"

namespace quendix::app {

using namespace launcher;

namespace {

// The input tap reports presses with the origin at the bottom of the X
// root window; the toolkit finds its windows from the top.
bool isOwnWindowAtTapPoint(Point at) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  return isOwnWindowAt(flippedPoint(at, screen->virtualGeometry().height()));
}

// The status menu's items as the launcher's overflow menu shows them, with
// the same indents, keys and submenus.
std::vector<MenuEntry> menuEntries(const std::vector<StatusMenuItem>& items,
                                   StatusBarMenuController& controller) {
  std::vector<MenuEntry> entries;
  for (const auto& item : items) {
    if (item.kind == StatusMenuItem::Kind::separator) {
      entries.push_back(MenuEntry::separator());
      continue;
    }
    MenuEntry entry;
    entry.title = std::string(static_cast<std::size_t>(item.indentation) * 3, ' ') + item.title;
    entry.isEnabled = item.enabled;
    entry.isHeader = item.kind == StatusMenuItem::Kind::header;
    if (item.keyEquivalent) entry.detail = StatusMenu::keyText(*item.keyEquivalent).toStdString();
    entry.submenu = menuEntries(item.submenu, controller);
    if (item.action != StatusMenuAction::none) {
      entry.action = [&controller, action = item.action, object = item.representedObject] {
        controller.perform(action, object);
      };
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

SetupStatus setupStatus(SetupPermissionStatus status) {
  switch (status) {
    case SetupPermissionStatus::checking:
      return SetupStatus::checking;
    case SetupPermissionStatus::allowed:
      return SetupStatus::allowed;
    case SetupPermissionStatus::notAllowed:
      return SetupStatus::notAllowed;
    case SetupPermissionStatus::turnedOff:
      return SetupStatus::turnedOff;
    case SetupPermissionStatus::needsRestart:
      return SetupStatus::needsRestart;
  }
  return SetupStatus::checking;
}

RecordingDevicesSnapshot launcherDevices(const RecordingDevices::Snapshot& snapshot) {
  const auto device = [](const RecordingDevices::Device& d) {
    return RecordingDevice{d.id, d.name};
  };
  RecordingDevicesSnapshot out;
  for (const auto& microphone : snapshot.microphones) out.microphones.push_back(device(microphone));
  if (snapshot.defaultMicrophone) out.defaultMicrophone = device(*snapshot.defaultMicrophone);
  for (const auto& camera : snapshot.cameras) out.cameras.push_back(device(camera));
  return out;
}

// The microphones of the sound server and the cameras of /dev, listed and
// metered for the launcher; without a sound server there are no
// microphones to list or meter.
struct ProgramDevices {
  std::shared_ptr<SoundServer> sound;
  SystemMicrophoneAuthorization authorization;
  std::unique_ptr<RecordingDevices> devices;
  std::shared_ptr<MicLevelMonitor> level;

  ProgramDevices(std::shared_ptr<SoundServer> server, std::shared_ptr<CameraSystem> cameras)
      : sound(std::move(server)) {
    if (!sound) return;
    devices = std::make_unique<RecordingDevices>(sound->hardware(), [cameras] {
      std::vector<RecordingDevices::Device> listed;
      for (const auto& camera : cameras->videoDevices())
        listed.push_back({camera.uniqueId, camera.localizedName});
      return listed;
    });
    level = MicLevelMonitor::create({sound->hardware(), sound->levelMeters(), authorization});
  }
};

// The launcher's camera preview: the preview hold the camera bubble keeps
// for the open launcher, and the bubble's pictures for the thumbnail.
class ProgramCameraPreview final : public CameraPreviewSession, public CameraPreviewPictures {
 public:
  explicit ProgramCameraPreview(ProgramRecordingHUD& hud) : hud_(hud) {}
  bool isActive() const override { return hud_.camera().launcherSession().isActive; }
  QImage latestPicture() const override { return hud_.cameraFrames().latest(); }

 private:
  ProgramRecordingHUD& hud_;
};

// The launcher's neighbours in the program: the account, the permissions,
// the recording's state and the capture side's lookups.
class ProgramServices final : public LauncherServices {
 public:
  ProgramServices(std::shared_ptr<ScreenCaptureProvider> capture,
                  std::shared_ptr<SoundServer> sound, std::shared_ptr<WindowListSource> windows,
                  std::shared_ptr<WindowServer> server, std::shared_ptr<CameraSystem> cameras,
                  std::shared_ptr<DeviceCaptureDiscovery> discovery,
                  std::shared_ptr<const AudioOutputProbe> headphones, ProgramRecordingHUD& hud,
                  const design::Screens& screens, ProgramAccount& account,
                  NotificationCenter& notifications,
                  const ProgramUploads& uploads, ProgramSession& session,
                  RecordingServices& recordingServices, std::function<void()> showRecordingBar)
      : screens_(screens),
        capture_(std::move(capture)),
        headphones_(std::move(headphones)),
        windows_(std::move(windows)),
        server_(std::move(server)),
        hud_(hud),
        account_(account),
        notifications_(notifications),
        session_(session),
        showRecordingBar_(std::move(showRecordingBar)),
        cards_(uploads.cards.get()),
        devices_(std::move(sound), std::move(cameras)),
        phones_(session, recordingServices, uploads,
                recordingAPINeighbours(account, session.state, uploads.service.get(),
                                       [&hud = hud_] { hud.clearTargetSelection(); }),
                std::move(discovery)) {}

  StatusItem* statusItem = nullptr;
  StatusBarMenuController* statusMenu = nullptr;

  bool appSignedIn() override { return account_.auth().isSignedIn(); }
  bool authSignedIn() override { return account_.auth().isSignedIn(); }
  std::optional<std::string> accountEmail() override { return account_.auth().userEmail(); }

  bool screenRecordingGranted() override {
    return session_.permissions.isScreenRecordingPermissionGranted.value();
  }
  bool accessibilityTrusted() override {
    return session_.permissions.isAccessibilityPermissionGranted.value();
  }
  bool inputMonitoringGranted() override {
    return session_.permissions.isInputMonitoringPermissionGranted.value();
  }

  DeviceAccess microphoneAccess() override {
    return session_.permissions.isMicrophonePermissionGranted.value() ? DeviceAccess::granted
                                                                      : DeviceAccess::notDetermined;
  }
  DeviceAccess cameraAccess() override {
    return session_.permissions.isCameraPermissionGranted.value() ? DeviceAccess::granted
                                                                  : DeviceAccess::notDetermined;
  }
  void requestMicrophoneAccess() override { session_.permissions.requestMicrophonePermission(); }
  void requestCameraAccess() override { session_.permissions.requestCameraPermission(); }
  // No settings pane to open here: the launcher's "Check again" runs the checks.
  void openPrivacyPane(PrivacyPane pane) override {
    hud::openPrivacyPane(static_cast<hud::PrivacyPane>(pane));
    session_.permissions.recheckAllPermissions();
  }
  // Set once by `ProgramLauncher::connect`, before the launcher first shows.
  std::optional<ProgramLauncher::Shell> shell;

  bool hasAgreedToRecording() override { return shell->hasAgreedToRecording.value(); }
  std::map<std::string, SetupStatus> setupStatuses() override {
    std::map<std::string, SetupStatus> statuses;
    for (const auto& [permission, status] : shell->setupPermissions.statuses.value())
      statuses[std::string(rawValue(permission))] = setupStatus(status);
    return statuses;
  }
  void startObservingSetup() override { shell->setupPermissions.startObserving(); }
  void stopObservingSetup() override { shell->setupPermissions.stopObserving(); }
  bool requestSetupPermission(const std::string& id) override {
    for (const auto permission : allSetupPermissions()) {
      if (rawValue(permission) != id) continue;
      shell->setupPermissions.request(permission);
      return true;
    }
    return false;
  }
  void showSetupOrSignIn() override { shell->showSetupOrSignIn(); }
  void showSetupAtPendingAnchor() override { shell->showSetupAtPendingAnchor(); }
  void openSettings() override { shell->openSettings(); }
  void openHelp() override { shell->playTour(); }
  std::optional<std::string> openLauncherShortcutText() override {
    return boundKeyText(shell->bindings(), ShortcutAction::openLauncher);
  }
  std::optional<bool> outputIsHeadphones() override {
    return headphones_ ? headphones_->defaultOutputIsHeadphones() : std::nullopt;
  }

  bool updateRequired() override { return shell->updateRequired.value(); }
  bool allowsRecording() override { return shell->allowsRecording(); }

  std::optional<RecordingDevicesSnapshot> cachedDevices() override {
    if (!devices_.devices) return std::nullopt;
    const auto snapshot = devices_.devices->lastSnapshot();
    if (!snapshot) return std::nullopt;
    return launcherDevices(*snapshot);
  }
  void loadDevices(std::function<void(RecordingDevicesSnapshot)> done) override {
    if (!devices_.devices) {
      DispatchQueue::main().async([done = std::move(done)] { done({}); });
      return;
    }
    devices_.devices->loadSnapshot([done = std::move(done)](const RecordingDevices::Snapshot& s) {
      done(launcherDevices(s));
    });
  }
  void startMicrophoneLevel(const std::string& id, std::function<void(float)> onLevel) override {
    if (devices_.level) devices_.level->start(id, std::move(onLevel));
  }
  void stopMicrophoneLevel() override {
    if (devices_.level) devices_.level->stop();
  }

  bool isOnline() override { return account_.network().isOnline().value(); }
  std::vector<UploadStripJob> uploadJobs() override {
    std::vector<UploadStripJob> jobs;
    for (const auto& job : cards_->jobs()) {
      const auto phase = job->card().phase.value();
      jobs.push_back({job->card().title.value(), phase.progress(), job->isRunning()});
    }
    return jobs;
  }
  void showUploads() override { cards_->showAllCards(); }
  void dismissFinishedUploadCards() override { cards_->dismissFinishedCards(); }

  WorkspaceState workspaceState() override {
    auto& store = account_.workspaces();
    WorkspaceState state;
    if (const auto target = store.target.value())
      state.target = WorkspaceTarget{target->teamId, target->teamName, target->projectName};
    for (const auto& workspace : store.workspaces.value())
      state.workspaces.push_back({workspace.id, workspace.name, workspace.canRecord});
    return state;
  }
  void refreshWorkspaces() override { account_.workspaces().refresh(); }
  void switchWorkspace(const std::string& id) override {
    auto& store = account_.workspaces();
    for (const auto& workspace : store.workspaces.value())
      if (workspace.id == id) store.switchWorkspace(workspace);
  }

  void announce(const std::string& text, bool highPriority) override {
    hud_.announcer().announce(text, highPriority ? design::Announcer::Priority::high
                                                 : design::Announcer::Priority::medium);
  }
  void copyToClipboard(const std::string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }

  RecordingLifecycle recordingLifecycle() override {
    using From = RecordingState::LifecycleState;
    switch (RecordingState::lifecycle(session_.sessions->currentPhase())) {
      case From::idle:
        return RecordingLifecycle::idle;
      case From::preparing:
        return RecordingLifecycle::preparing;
      case From::countdown:
        return RecordingLifecycle::countdown;
      case From::recording:
        return RecordingLifecycle::recording;
      case From::completing:
        return RecordingLifecycle::completing;
    }
    return RecordingLifecycle::idle;
  }

  std::optional<std::vector<MenuEntry>> moreMenu() override {
    if (statusMenu == nullptr) return std::nullopt;
    return menuEntries(statusMenu->makeLauncherMenu().items, *statusMenu);
  }
  std::optional<BottomLeftOriginRect> statusItemAnchor() override {
    if (statusItem == nullptr) return std::nullopt;
    return hud::statusItemButtonFrame(statusItem->anchor(), screens_);
  }
  void setStatusItemHighlighted(bool highlighted) override {
    if (statusItem != nullptr) statusItem->setHighlighted(highlighted);
  }
  // The camera bubble's preview follows the chosen camera through this post.
  void postNotification(const std::string& name) override { notifications_.post(name); }

  std::optional<OnScreenWindow> readOnScreenWindow(std::uint32_t id) override {
    for (const auto& window : listOnScreenWindows(*windows_))
      if (window.id == id) return window;
    return std::nullopt;
  }
  bool isWindowShareable(std::uint32_t id) override {
    const auto content = shareableContent();
    if (!content) return false;
    for (const auto& window : content->windows)
      if (window->windowID == id) return true;
    return false;
  }
  // _NET_ACTIVE_WINDOW for the window itself: its application comes
  // forward with it.
  void bringWindowForward(const OnScreenWindow& window) override {
    server_->setElementFocused(window.id);
  }
  std::optional<Rect> captureDisplayFrame(std::uint32_t id) override {
    const auto content = shareableContent();
    if (!content) return std::nullopt;
    for (const auto& display : content->displays)
      if (display->displayID == id) return display->frame;
    return std::nullopt;
  }

  void beginAreaSelection() override { hud_.beginAreaSelection(); }

  std::shared_ptr<CameraPreviewSession> cameraPreviewSession() override { return cameraPreview_; }
  void cameraBubbleLauncherOpened() override { hud_.camera().launcherDidOpen(); }
  void cameraBubbleLauncherClosed(bool keepingCamera) override {
    hud_.camera().launcherDidClose(keepingCamera);
  }

  void showWindowTarget(const OnScreenWindow& window, bool raise) override {
    hud_.windowTarget().show(window, raise);
  }
  void clearWindowTarget() override { hud_.windowTarget().clear(); }
  std::optional<std::uint32_t> windowTargetID() override {
    const auto& target = hud_.windowTarget().target();
    if (!target) return std::nullopt;
    return target->id;
  }
  void setWindowTargetHandlers(std::function<void()> gone,
                               std::function<void(const OnScreenWindow&)> changed) override {
    hud_.windowTarget().onTargetGone = gone ? std::move(gone) : [] {};
    hud_.windowTarget().onTargetChanged =
        changed ? std::move(changed) : [](const OnScreenWindow&) {};
  }

  bool countdownIsShowing() override { return hud_.countdown().isShowing(); }
  std::optional<Clock::TimePoint> countdownClosedAt() override {
    return hud_.countdown().closedAt();
  }
  void setCountdownNextTarget(const std::string& text, double outlineRadius) override {
    hud_.countdown().nextTargetText = text;
    hud_.countdown().nextOutlineRadius = outlineRadius;
  }
  void showCountdown(int seconds, const std::string& caption, const BottomLeftOriginRect& target,
                     std::function<void()> onCancel, std::function<void()> onStartNow) override {
    hud_.countdown().show(seconds, caption, hud::CountdownController::Target{target},
                          std::move(onCancel), std::move(onStartNow));
  }
  void showCountdownStarting() override { hud_.countdown().showStarting(); }
  void closeCountdown() override { hud_.countdown().close(); }

  // iPhone and iPad: the program's device discovery and recording.
  DeviceCaptureAvailability deviceAvailability() override { return phones_.availability(); }
  std::vector<DeviceCaptureDevice> captureDevices() override { return phones_.devices(); }
  void beginDeviceDiscovery(DiscoveryReason reason) override {
    phones_.beginDiscovery(phoneReason(reason));
  }
  void endDeviceDiscovery(DiscoveryReason reason) override {
    phones_.endDiscovery(phoneReason(reason));
  }
  void refreshDeviceDiscovery() override { phones_.refresh(); }
  void requestDeviceCameraAccess(std::function<void(bool)> done) override {
    phones_.requestCameraAccess(std::move(done));
  }
  void startDeviceRecording(const std::string& deviceID,
                            std::function<void(std::optional<DeviceStartFailure>)> done) override {
    phones_.start(deviceID, [done = std::move(done)](
                                std::optional<ProgramDeviceRecording::StartFailure> failure) {
      if (!failure) return done(std::nullopt);
      done(DeviceStartFailure{failure->message, failure->details, failure->updateRequired});
    });
  }
  // A device recording has no screen side to show the bar: the launcher
  // shows it once the recording runs.
  void showRecordingBar() override { showRecordingBar_(); }
  ProgramDeviceRecording& phones() { return phones_; }
  void showCountdownFailure(const std::string& reason, std::function<void()> onTryAgain,
                            std::function<void()> onCopyDetails) override {
    hud_.countdown().showFailure(reason, std::move(onTryAgain), std::move(onCopyDetails));
  }

 private:
  std::optional<ShareableContent> shareableContent() {
    try {
      return capture_->shareableContent(false, true);
    } catch (const std::exception& e) {
      Logger::warning(std::string("The launcher could not read the capture side: ") + e.what());
      return std::nullopt;
    }
  }

  const design::Screens& screens_;
  std::shared_ptr<ScreenCaptureProvider> capture_;
  // Null without a sound server: the output is then unknown.
  std::shared_ptr<const AudioOutputProbe> headphones_;
  std::shared_ptr<WindowListSource> windows_;
  std::shared_ptr<WindowServer> server_;
  ProgramRecordingHUD& hud_;
  ProgramAccount& account_;
  NotificationCenter& notifications_;
  ProgramSession& session_;
  std::function<void()> showRecordingBar_;
  const std::shared_ptr<UploadCardController> cards_;
  std::shared_ptr<ProgramCameraPreview> cameraPreview_ =
      std::make_shared<ProgramCameraPreview>(hud_);
  ProgramDevices devices_;
  ProgramDeviceRecording phones_;

  static ProgramDeviceRecording::Reason phoneReason(DiscoveryReason reason) {
    return reason == DiscoveryReason::launcher ? ProgramDeviceRecording::Reason::launcher
                                               : ProgramDeviceRecording::Reason::recording;
  }
};

}  // namespace

struct ProgramLauncher::Parts {
  Parts(const std::shared_ptr<ScreenCaptureProvider>& capture, design::PanelEnvironment& panels)
      : screens(capture),
        windows(std::make_shared<CaptureWindowListSource>(capture)),
        panel(panels) {}

  // The displays and windows the launcher offers are the capture's.
  CaptureScreenSource screens;
  std::shared_ptr<CaptureWindowListSource> windows;
  std::unique_ptr<ProgramServices> services;
  std::unique_ptr<CaptureRecordingStarter> starter;
  LauncherPanel panel;
  std::optional<OutsideClickMonitors> monitors;
  std::shared_ptr<LauncherController> controller;
  std::unique_ptr<LauncherEventFilter> filter;
  std::vector<Subscription> subscriptions;
  std::vector<std::string> environmentMissing;
};

ProgramLauncher::ProgramLauncher(
    std::shared_ptr<ScreenCaptureProvider> capture, std::shared_ptr<SoundServer> sound,
    std::shared_ptr<InputSystem> input, std::shared_ptr<WindowServer> windows,
    std::shared_ptr<CameraSystem> cameras, std::shared_ptr<DeviceCaptureDiscovery> discovery,
    UserDefaults& defaults, std::shared_ptr<const AudioOutputProbe> headphones,
    ProgramRecordingHUD& hud, design::PanelEnvironment& panels, ProgramAccount& account,
    NotificationCenter& notifications, const ProgramUploads& uploads, Recordings recordings)
    : parts_(std::make_unique<Parts>(capture, panels)) {
  parts_->monitors.emplace(std::move(input), isOwnWindowAtTapPoint);
  parts_->services = std::make_unique<ProgramServices>(
      capture, std::move(sound), parts_->windows, std::move(windows), std::move(cameras),
      std::move(discovery), std::move(headphones), hud, panels.screens(), account, notifications,
      uploads,
      recordings.session, recordings.services, recordings.showRecordingBar.get());
  // The manager blocks its caller: the start runs on a task.
  parts_->starter = std::make_unique<CaptureRecordingStarter>(
      capture,
      [&session = recordings.session](const RecordingManager::StartParameters& parameters) {
        session.run(
            [parameters](RecordingManager& manager) { manager.startRecording(parameters); });
      });
  LauncherController::Environment environment;
  environment.defaults = &defaults;
  environment.screens = &parts_->screens;
  environment.windows = parts_->windows;
  environment.panel = &parts_->panel;
  environment.services = parts_->services.get();
  environment.recorder = parts_->starter.get();
  environment.monitors = &*parts_->monitors;
  environment.ownPID = ::getpid();
  environment.version = QUENDIX_PROGRAM_VERSION;
  parts_->environmentMissing = environment.missing();
  parts_->controller = LauncherController::make(std::move(environment));
  parts_->panel.attach(parts_->controller->model());
  auto* monitors = &*parts_->monitors;
  parts_->filter = std::make_unique<LauncherEventFilter>(
      design::qtWindow(parts_->panel.panel()).widget(),
      [monitors](const std::optional<LauncherClickedWindow>& window) {
        monitors->forwardLocalClick(window);
      },
      [monitors](LauncherKey key) { return monitors->forwardKeyDown(key); });

  std::weak_ptr<LauncherController> controller = parts_->controller;
  LauncherPanel* panel = &parts_->panel;

  // The outside world's changes the launcher shows; a change is read on the
  // next turn, once every neighbour has seen it.
  const auto later = [controller](void (LauncherController::*changed)()) {
    return [controller, changed](const auto&...) {
      DispatchQueue::main().async([controller, changed] {
        if (const auto c = controller.lock()) ((*c).*changed)();
      });
    };
  };
  auto& permissions = recordings.session.permissions;
  auto& subscriptions = parts_->subscriptions;
  for (Published<bool>* flag :
       {&permissions.isScreenRecordingPermissionGranted,
        &permissions.isAccessibilityPermissionGranted, &permissions.isMicrophonePermissionGranted,
        &permissions.isCameraPermissionGranted, &permissions.isInputMonitoringPermissionGranted})
    subscriptions.push_back(
        flag->subscribeToChanges(later(&LauncherController::permissionsChanged)));
  subscriptions.push_back(
      account.network().isOnline().subscribeToChanges(later(&LauncherController::networkChanged)));
  auto& workspaces = account.workspaces();
  subscriptions.push_back(
      workspaces.target.subscribeToChanges(later(&LauncherController::workspaceTargetChanged)));
  subscriptions.push_back(
      workspaces.workspaces.subscribeToChanges(later(&LauncherController::workspaceTargetChanged)));
  subscriptions.push_back(
      account.auth().objectWillChange.connect(later(&LauncherController::authStateChanged)));
  for (auto& followed :
       parts_->services->phones().follow(later(&LauncherController::deviceDiscoveryChanged)))
    subscriptions.push_back(std::move(followed));
  hud.setLauncher({[this] { show(); },
                   [controller, this] {
                     if (const auto c = controller.lock())
                       c->show(parts_->services->statusItemAnchor(), true);
                   },
                   [controller] {
                     if (const auto c = controller.lock()) c->hide(true);
                   },
                   [controller](const BottomLeftOriginRect& rect, std::uint32_t displayId) {
                     if (const auto c = controller.lock())
                       c->startRecording(AreaStartTarget{rect, displayId});
                   },
                   [panel](bool makeKey) {
                     if (!panel->isVisible()) return;
                     if (makeKey) {
                       panel->makeKeyAndOrderFront();
                     } else {
                       design::qtWindow(panel->panel()).widget()->raise();
                     }
                   }});
}

ProgramLauncher::~ProgramLauncher() = default;

void ProgramLauncher::attach(StatusItem& item, StatusBarMenuController& menu) {
  parts_->services->statusItem = &item;
  parts_->services->statusMenu = &menu;
  // A press on the item, in the tray or in its own window, is its click,
  // which toggles the launcher itself.
  parts_->filter->setStatusItemWindows([item = QPointer<StatusItem>(&item)](const QWidget* window) {
    return item && item->shows(window);
  });
}

void ProgramLauncher::connect(Shell shell) {
  auto& services = *parts_->services;
  services.shell.emplace(std::move(shell));
  std::weak_ptr<LauncherController> weak = parts_->controller;
  // The agreement and the permission rows change the gate; the updater the
  // start.
  const auto gate = [weak](const auto&) {
    if (const auto c = weak.lock()) c->setupStatusesChanged();
  };
  auto& subscriptions = parts_->subscriptions;
  subscriptions.push_back(services.shell->hasAgreedToRecording.subscribeToChanges(gate));
  subscriptions.push_back(services.shell->setupPermissions.statuses.subscribeToChanges(gate));
  subscriptions.push_back(services.shell->updateRequired.subscribeToChanges([weak](const bool&) {
    if (const auto c = weak.lock()) c->updaterChanged();
  }));
  parts_->controller->updaterChanged();
}

void ProgramLauncher::connectRecordings(RecordingAssembly& recordings) {
  parts_->services->phones().connectMicrophone(recordings);
}

ScreenSource& ProgramLauncher::screens() const {
  return parts_->screens;
}

WindowListSource& ProgramLauncher::windows() const {
  return *parts_->windows;
}

const std::vector<std::string>& ProgramLauncher::environmentMissing() const {
  return parts_->environmentMissing;
}

std::vector<std::string> ProgramLauncher::deviceRecordingPortsMissing() const {
  return parts_->services->phones().portsMissing();
}

void ProgramLauncher::endDeviceDiscoveryForRecording() {
  parts_->services->endDeviceDiscovery(LauncherServices::DiscoveryReason::recording);
}

void ProgramLauncher::loadDevices() {
  parts_->services->loadDevices([](RecordingDevicesSnapshot) {});
}

void ProgramLauncher::show() {
  parts_->controller->show(parts_->services->statusItemAnchor(), false);
}

void ProgramLauncher::hide() {
  parts_->controller->hide(false);
}

bool ProgramLauncher::isShown() const {
  return parts_->controller->isShown();
}

std::optional<BottomLeftOriginRect> ProgramLauncher::shownFrame() const {
  if (!parts_->panel.isVisible()) return std::nullopt;
  return parts_->panel.frame();
}

void ProgramLauncher::followFrame(std::function<void()> changed) {
  if (QWidget* widget = design::qtWindow(parts_->panel.panel()).widget())
    design::QtPanelWindow::followFrame(*widget, std::move(changed));
}

void ProgramLauncher::start() {
  parts_->controller->start();
}

void ProgramLauncher::showStartError(const std::string& message, const std::string& details) {
  parts_->controller->showStartError(message, details);
}

void ProgramLauncher::showWorkspaceForbidden(const std::string& message) {
  parts_->controller->showWorkspaceForbidden(message);
}

}  // namespace quendix::app
