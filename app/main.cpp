// The program: one QApplication whose loop also drives the main queue, one
// instance per user, and the shell's start-up, quit decision and app flow
// over the engine's shared objects.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QSessionManager>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ProgramBar.h"
#include "ProgramLauncher.h"
#include "ProgramOnboarding.h"
#include "ProgramRecording.h"
#include "ProgramRecordingHUD.h"
#include "ProgramRecovery.h"
#include "Services/Recording/Model/RecordingSessionCenter.h"
#include "Services/Recording/Model/RecordingState.h"
#include "Services/Recording/Model/SystemProtectionManager.h"
#include "Services/Recording/Model/TempFileManager.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "account/AuthAccountServices.h"
#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/RecordingConsentStore.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "api/APIEnvironment.h"
#include "api/AppShellServices.h"
#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/ToastCenter.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "foundation/DispatchQueue.h"
#include "foundation/HeapPolicy.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "permissions/PermissionsManager.h"
#include "platform/appearance/AppearanceSource.h"
#include "platform/hotkeys/linux/XcbHotKeyCenter.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/system_info/UrlOpener.h"
#include "platform/updates/linux/LinuxUpdater.h"
#include "platform/updates/linux/ScreenSaverIdleTime.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/NotesWindowManager.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShellUpdatesService.h"
#include "settings/TourWindowController.h"
#include "settings/widgets/DesktopFileReveal.h"
#if QUENDIX_ENVIRONMENT_SWITCH
#include "settings/widgets/EnvironmentSection.h"
#endif
#include "settings/widgets/QtShortcutKeyTap.h"
#include "settings/widgets/SettingsPaneFactory.h"
#include "settings/widgets/SettingsWindow.h"
#include "settings/widgets/TourWindow.h"
#include "shell/Alert.h"
#include "shell/AppDelegate.h"
#include "shell/AppShell.h"
#include "shell/AppStateModel.h"
#include "shell/AppUpdater.h"
#include "shell/QuitDecision.h"
#include "shell/SetupPermissionsModel.h"
#include "shell/ShellConfirm.h"
#include "shell/ShellUpdateBridge.h"
#include "shell/ShellWiring.h"
#include "shell/ShortcutBindings.h"
#include "shell/ShortcutManager.h"
#include "shell/StartAtLoginManager.h"
#include "shell/StartupSoundPlayer.h"
#include "shell/StatusBarMenuController.h"
#include "shell/UrlSchemeHandler.h"
#include "shell/widgets/ApplicationWindows.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/QtAlertPresenter.h"
#include "shell/widgets/Relaunch.h"
#include "shell/widgets/SingleInstance.h"
#include "shell/widgets/StatusItem.h"
#include "shell/widgets/UpdateWindow.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadCoordinator.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {
namespace {

// SIGTERM and SIGINT reach the loop through this pipe: the handler may only
// write, the quit decision runs on the main thread.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalPipe() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// One queued call drains the main queue however many blocks were posted
// before it ran.
void installMainQueueWake(QApplication& application) {
  static std::atomic<bool> posted{false};
  DispatchQueue::setMainQueueWakeHook([&application] {
    if (posted.exchange(true)) return;
    QMetaObject::invokeMethod(
        &application,
        [] {
          posted = false;
          DispatchQueue::drainMainQueue();
        },
        Qt::QueuedConnection);
  });
}

// The recording manager blocks its caller: its entries run on tasks.
void offMain(std::function<void()> body) {
  Task<>::detached([body = std::move(body)](std::stop_token) { body(); });
}

bool isRecordingLifecycle() {
  return RecordingState::lifecycle(RecordingSessionCenter::shared().currentPhase()) ==
         RecordingState::LifecycleState::recording;
}

// The running program's state model and updater; set and cleared on the
// main thread.
AppStateModel* stateModel = nullptr;
AppUpdater* programUpdater = nullptr;

// What the HTTP layer tells the shell: the session the program itself ended,
// and a service that wants a newer program.
class ShellServices final : public AppShellServices {
 public:
  void markSessionEnded() override {
    DispatchQueue::main().async([] {
      if (stateModel != nullptr) stateModel->sessionEnded.set(true);
    });
  }
  void handleServerRequiresUpdate() override {
    Logger::warning("The service asks for a newer version of the program");
    DispatchQueue::main().async([] {
      if (programUpdater != nullptr) programUpdater->handleServerRequiresUpdate();
    });
  }
};

// The activity as the settings see it: the account pane and the tour each
// have an enum of their own with the same names.
template <typename To>
To settingsActivity(const AppStateModel::Activity& activity) {
  using Kind = AppStateModel::Activity::Kind;
  switch (activity.kind) {
    case Kind::countdown: return To::countdown;
    case Kind::uploading: return To::uploading;
    case Kind::idle: return To::idle;
    case Kind::recording: return To::recording;
    case Kind::paused: return To::paused;
    case Kind::saving: return To::saving;
  }
  return To::idle;
}

// Whether an install now would disturb a recording or an upload.
bool isBusyForUpdate(bool overridePrompts) {
  if (RecordingState::lifecycle(RecordingSessionCenter::shared().currentPhase()) !=
      RecordingState::LifecycleState::idle)
    return true;
  const auto& cards = UploadCardController::shared();
  std::vector<UploadCardController::UpdateState> states;
  for (const auto& job : cards->jobs()) states.push_back(cards->updateState(*job));
  return UploadCardController::uploadsBlockUpdate(states, overridePrompts);
}

// The developer build's service-environment switch; other builds have none.
std::function<QWidget*()> environmentSectionOfThisBuild() {
#if QUENDIX_ENVIRONMENT_SWITCH
  return [] { return new settings::EnvironmentSection(); };
#else
  return {};
#endif
}

// Ctrl+Q in any of the program's windows asks the quit decision.
class QuitKeyFilter final : public QObject {
 public:
  explicit QuitKeyFilter(std::function<void()> quit) : quit_(std::move(quit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
        quit_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> quit_;
};

int run(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quendix-recorder"));
  QApplication::setQuitOnLastWindowClosed(false);
  installMainQueueWake(application);

  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) urls.emplace_back(argv[i]);
  SingleInstance instance;
  if (instance.start(urls) == SingleInstance::Role::forwarded) return 0;

  UserDefaults& defaults = UserDefaults::standard();
  {
    APIEnvironment::Settings settings;
    settings.account = AuthAccountServices::make();
    settings.shell = std::make_shared<ShellServices>();
    APIEnvironment::setShared(std::make_shared<APIEnvironment>(std::move(settings)));
  }
  design::RecordingAnnouncer announcer([](const std::string& text) {
    Logger::info("Announcement: " + text);
  });
  QtAlertPresenter presenter;
  Alert alert(presenter);
  // The shell, made further down, runs the switch through the sign-in window.
  AppShell* programShell = nullptr;
  ShellConfirm confirm(presenter, announcer, UrlOpener::system(),
                       {.switchAccount =
                            [&programShell] {
                              if (programShell != nullptr) programShell->signIn(true);
                            },
                        .signOut = [] { AuthService::shared().signOut(); }});

  design::HUDTheme theme(AppearanceSource::system(), design::HUDContrast::shared());
  QtShellToasts toasts(announcer);
  // The HUD's key hints read the hot keys, made after it.
  ShortcutManager* hudShortcuts = nullptr;
  auto capture = std::make_shared<X11ScreenCaptureProvider>();
  ProgramRecordingHUD hud(theme, announcer, capture, [&hudShortcuts] {
    return hudShortcuts != nullptr ? hudShortcuts->bindings() : std::vector<ShortcutBinding>{};
  });
  ProgramLauncher launcher(capture, hud);

  // The updater asks the quit decision, made further down, to quit.
  QuitDecision* quitDecision = nullptr;
  ScreenSaverIdleTime idleTime;
  LinuxUpdaterOptions updaterOptions;
  updaterOptions.requestQuit = [&quitDecision] {
    if (quitDecision != nullptr) quitDecision->requestQuit();
  };
  std::unique_ptr<UpdateWindow> updateWindow;
  AppUpdaterPorts updatePorts;
  updatePorts.defaults = &defaults;
  updatePorts.makeUpdater = [&updaterOptions](const UpdateHost& host, UpdateUserDriver& driver,
                                              UpdaterDelegate& delegate) {
    return std::unique_ptr<Updater>(
        std::make_unique<LinuxUpdater>(host, driver, delegate, updaterOptions));
  };
  {
    std::error_code ignored;
    updatePorts.host = {QUENDIX_PROGRAM_VERSION, QUENDIX_PROGRAM_VERSION,
                        std::filesystem::read_symlink("/proc/self/exe", ignored)};
  }
  updatePorts.shortVersion = QUENDIX_PROGRAM_VERSION;
  updatePorts.feedURL = LinuxUpdater::feedURLOfThisBuild();
  updatePorts.isBusy = isBusyForUpdate;
  updatePorts.secondsSinceLastInput = [&idleTime] { return idleTime.secondsSinceLastInput(); };
  updatePorts.showUpdateWindow = [&updateWindow] {
    if (updateWindow) updateWindow->show();
  };
  updatePorts.showToast = [&toasts](UpdateToast toast) { toasts.showUpdateToast(std::move(toast)); };
  AppUpdater updater(std::move(updatePorts));
  programUpdater = &updater;
  updateWindow = std::make_unique<UpdateWindow>(updater, &defaults);
  // Made with the updater (it follows it from its creation), before the
  // settings that read it.
  ShellUpdateBridge updateBridge(updater);
  settings::ShellUpdatesService updatesService(updater, updateBridge);
  ProgramStartServices startServices(updater);
  // The permission check before a recording opens setup, made further down.
  ProgramOnboarding* setupOwner = nullptr;

  ProgramBar bar(
      defaults, announcer, theme,
      {.bindings =
           [&hudShortcuts] {
             return hudShortcuts != nullptr ? hudShortcuts->bindings()
                                            : std::vector<ShortcutBinding>{};
           },
       .hideLauncher = [&launcher] { launcher.hide(); },
       .completeRecording = [] { offMain([] { RecordingManager::shared().completeRecording(); }); },
       .connectNeighbours = [&hud](auto& neighbours) { hud.connectBar(neighbours); },
       .connectOverlays =
           [&hud, &launcher, &setupOwner](auto& overlays) {
             hud.connectOverlays(overlays);
             overlays.permissions =
                 recordingPermissionGate([&launcher] { launcher.hide(); },
                                         [&setupOwner] {
                                           if (setupOwner != nullptr)
                                             setupOwner->setup().show(std::nullopt);
                                         });
           }});
  installProgramRecording({.services = programRecordingServices(),
                           .countdown = &hud.countdownCard(),
                           .controls = &bar.controls(),
                           .start = &startServices},
                          hud, launcher);

  XcbHotKeyCenter hotKeys;
  ShortcutManager::Actions keys;
  keys.isRecordingLifecycle = isRecordingLifecycle;
  keys.isPaused = [] {
    return RecordingSessionCenter::shared().currentPhase() == RecordingSession::Phase::paused;
  };
  keys.isLauncherShown = [&launcher] { return launcher.isShown(); };
  keys.showLauncher = [&launcher] { launcher.show(); };
  keys.startFromLauncher = [&launcher] { launcher.start(); };
  keys.completeRecording = [] { offMain([] { RecordingManager::shared().completeRecording(); }); };
  keys.pauseRecording = [] { offMain([] { RecordingManager::shared().pauseRecording(); }); };
  keys.resumeRecording = [] { offMain([] { RecordingManager::shared().resumeRecording(); }); };
  hud::bindShortcutBarActions(keys, bar.controller());
  keys.toggleSpeakerNotes = [&hud] { hud.notes().toggle(); };
  ShortcutManager shortcuts(defaults, hotKeys, keys);
  hudShortcuts = &shortcuts;

  auto stateServices = engineAppStateServices(&shortcuts);
  stateServices.updateRequired = &updater.isUpdateRequired;
  AppStateModel model(std::move(stateServices), announcer);
  stateModel = &model;
  UrlSchemeHandler links(engineUrlSchemeActions(alert, [&launcher] { launcher.show(); }));

  QuitDecision::Ports quitPorts;
  quitPorts.lifecycle = [] {
    return RecordingState::lifecycle(RecordingSessionCenter::shared().currentPhase());
  };
  quitPorts.jobs = [] {
    std::vector<QuitDecision::Job> jobs;
    for (const auto& job : UploadCardController::shared()->jobs())
      jobs.push_back({job->id(), job->isRunning(), job->card().phase.value().kind()});
    return jobs;
  };
  quitPorts.pendingRoot = [] { return PendingUploadStore::shared().rootDirectory(); };
  quitPorts.ask = [&confirm](const std::string& title, const std::string& message,
                             const std::string& safe, const std::string& action,
                             std::function<void()> run) {
    confirm.ask(title, message, safe, action, std::move(run));
  };
  quitPorts.liveSession = [] { return RecordingSessionCenter::shared().current(); };
  quitPorts.completeRecording = [](std::function<void()> done) {
    Task<>::detached([](std::stop_token) { RecordingManager::shared().completeRecording(); })
        .onFinish([done = std::move(done)](const Task<>&) { DispatchQueue::main().async(done); });
  };
  // The updater's switch (and its relaunch, which replaces the process)
  // comes after every other will-terminate step.
  quitPorts.exit = [&updater] {
    updater.applicationWillTerminate();
    QCoreApplication::exit(0);
  };
  quitPorts.forceDisableProtections = [] {
    SystemProtectionManager::shared().forceDisableProtections();
  };
  StatusItem* installedItem = nullptr;
  quitPorts.removeStatusItem = [&installedItem] {
    if (installedItem != nullptr) installedItem->remove();
  };
  quitPorts.startRelaunch = [](const std::string& program) {
    return startRelaunchHelper(program);
  };
  QuitDecision quit(quitPorts);
  quitDecision = &quit;

  // The tour, paused by a recording.
  Published<settings::RecorderActivity> tourActivity{
      settingsActivity<settings::RecorderActivity>(model.activity.value())};
  const Subscription tourActivityFollow =
      model.activity.subscribeToChanges([&tourActivity](const AppStateModel::Activity& activity) {
        tourActivity.setIfChanged(settingsActivity<settings::RecorderActivity>(activity));
      });
  settings::TourWindowController tour(settings::qtTourEnvironment(&tourActivity));

  // The settings window and what its panes read and call.
  design::ToastCenter settingsToasts(announcer);
  SetupPermissionsModel setupPermissions(
      SetupPermissionsModel::systemPorts(PermissionsManager::shared(),
                                         PermissionsManager::systemProbes()),
      defaults, announcer);
  settings::QtShortcutKeyTap keyTap;
  settings::ShortcutRecorderMonitor shortcutRecorder(shortcuts, keyTap);
  settings::DesktopFileReveal reveal;
  Published<bool>& isOnline = NetworkStatus::shared().isOnline();
  settings::SettingsWindowController* settingsWindowPointer = nullptr;
  ProgramOnboarding onboarding(
      {defaults, model, setupPermissions, shortcuts, toasts, announcer,
       [&confirm](const std::string& url) { confirm.openURL(url); },
       [&settingsWindowPointer] {
         if (settingsWindowPointer != nullptr)
           settingsWindowPointer->show(settings::SettingsSection::account);
       },
       [&tour](std::function<void()> onClose) { tour.show(/*autoplay=*/true, std::move(onClose)); },
       [&launcher] { launcher.show(); },
       [] {
         auto& controller = UploadCardController::shared();
         controller->resumeStoredUploads();
         controller->showAllCards();
       },
       [&reveal](const std::filesystem::path& file) { reveal.reveal({file}); }});

  setupOwner = &onboarding;

  settings::AccountPaneModel::Actions accountActions;
  accountActions.isSetupWindowVisible = [&onboarding] { return onboarding.setup().isVisible(); };
  accountActions.showSetupWindow = [&onboarding] { onboarding.setup().show(std::nullopt); };
  accountActions.showSignInWindow = [&programShell] {
    if (programShell != nullptr) programShell->signIn(false);
  };
  accountActions.switchAccount = [&programShell] {
    if (programShell != nullptr) programShell->signIn(true);
  };
  accountActions.signOut = [] { AuthService::shared().signOut(); };
  accountActions.refreshWorkspaces = [] { WorkspaceTargetStore::shared().refresh(); };
  accountActions.switchWorkspace = [](const WorkspaceTargetStore::Workspace& workspace) {
    WorkspaceTargetStore::shared().switchWorkspace(workspace);
  };
  // The shell's questions run the shell's own sign-in and sign-out.
  accountActions.confirm = [&confirm, &settingsWindowPointer](
                               const settings::AccountConfirmation& question,
                               const std::function<void()>& action) {
    QWidget* window = nullptr;
    if (settingsWindowPointer != nullptr && settingsWindowPointer->window() != nullptr)
      window = design::standardWindowWidget(*settingsWindowPointer->window());
    const auto sheet = QtAlertPresenter::handle(window);
    confirm.confirm(question.title, question.message, question.cancelTitle, question.actionTitle,
                    question.destructive, sheet, action);
  };
  settings::AdvancedPaneModel::Actions advancedActions;
  advancedActions.logFileLocation = [] { return Logger::shared().logFileURL(); };
  advancedActions.pendingFolders = [&model] {
    std::vector<std::filesystem::path> folders;
    for (const auto& recording : model.pendingRecordings.value())
      folders.push_back(recording.directory);
    return folders;
  };
  advancedActions.runSetupAgain = [&onboarding] { onboarding.setup().show(std::nullopt); };

  settings::SettingsServices settingsServices{
      defaults,
      {[] { return StartAtLoginManager::shared().isEnabled(); },
       [](bool enabled) { StartAtLoginManager::shared().setEnabled(enabled); }},
      onboarding.permissionObserving(),
      onboarding.permissionRows(),
      updatesService,
      isOnline,
      Clock::current(),
      shortcuts,
      shortcutRecorder,
      announcer,
      [&toasts](const std::string& title) {
        toasts.show(title, std::nullopt, design::ToastKind::success);
      },
      [&model, &isOnline] {
        settings::AccountSnapshot snapshot;
        snapshot.isSignedIn = model.isSignedIn.value();
        snapshot.email = model.email.value();
        snapshot.activity = settingsActivity<settings::AccountActivity>(model.activity.value());
        snapshot.pendingRecordings = model.pendingRecordings.value().size();
        auto& store = WorkspaceTargetStore::shared();
        snapshot.workspaces = store.workspaces.value();
        snapshot.target = store.target.value();
        snapshot.isSwitching = store.isSwitching.value();
        snapshot.lastError = store.lastError.value();
        snapshot.isOnline = isOnline.value();
        return snapshot;
      },
      accountActions,
      [&model, &isOnline](std::function<void()> changed) {
        auto& store = WorkspaceTargetStore::shared();
        auto call = [changed](const auto&) { changed(); };
        std::vector<Subscription> subscriptions;
        subscriptions.push_back(model.isSignedIn.subscribeToChanges(call));
        subscriptions.push_back(model.email.subscribeToChanges(call));
        subscriptions.push_back(model.activity.subscribeToChanges(call));
        subscriptions.push_back(model.pendingRecordings.subscribeToChanges(call));
        subscriptions.push_back(store.workspaces.subscribeToChanges(call));
        subscriptions.push_back(store.target.subscribeToChanges(call));
        subscriptions.push_back(store.isSwitching.subscribeToChanges(call));
        subscriptions.push_back(store.lastError.subscribeToChanges(call));
        subscriptions.push_back(isOnline.subscribeToChanges(call));
        return subscriptions;
      },
      reveal,
      advancedActions,
      [&model, &isOnline](std::function<void()> changed) {
        auto call = [changed](const auto&) { changed(); };
        std::vector<Subscription> subscriptions;
        subscriptions.push_back(model.pendingRecordings.subscribeToChanges(call));
        subscriptions.push_back(model.isSignedIn.subscribeToChanges(call));
        subscriptions.push_back(isOnline.subscribeToChanges(call));
        return subscriptions;
      },
      settings::ReportProblemModel::standardServices(
          [&toasts](design::ToastKind kind, const std::string& title) {
            toasts.show(title, std::nullopt, kind);
          },
          [](const std::string& text) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
          }),
      &model.isSignedIn,
      {},
      &tour,
      environmentSectionOfThisBuild()};
  settings::SettingsWindowController settingsWindow(
      {[&](settings::SettingsNavigation& navigation) {
         auto window = settings::makeSettingsWindow(
             navigation,
             [&settingsServices](settings::SettingsSection section) {
               return settings::makeSettingsPane(section, settingsServices);
             },
             settingsToasts, &defaults);
         toasts.registerWindow(design::standardWindowWidget(*window), settingsToasts);
         return window;
       },
       // Showing the window raises and activates it; this desktop has no
       // activation of a whole program beyond that.
       [] {}});
  settingsWindowPointer = &settingsWindow;

  AppShell::Surfaces surfaces;
  onboarding.fillSurfaces(surfaces);
  surfaces.showTour = [&tour](std::function<void()> onClose) {
    tour.show(/*autoplay=*/false, std::move(onClose));
  };
  surfaces.showShortcutSettings = [&settingsWindow] {
    settingsWindow.show(settings::SettingsSection::shortcuts);
  };
  surfaces.showNeutralToast = [&toasts](const std::string& title,
                                        const std::optional<std::string>& message,
                                        const std::optional<std::string>& actionTitle,
                                        std::function<void()> action) {
    toasts.show(title, message, design::ToastKind::neutral, actionTitle, std::move(action));
  };
  surfaces.showSuccessToast = [&toasts](const std::string& title) {
    toasts.show(title, std::nullopt, design::ToastKind::success);
  };
  surfaces.showLauncher = [&launcher] { launcher.show(); };
  surfaces.resumeStoredUploads = [] {
    auto& controller = UploadCardController::shared();
    controller->resumeStoredUploads();
    controller->showAllCards();
  };
  surfaces.resumeStoredUploadsAfterSignIn = [] {
    offMain([] { PendingUploadCoordinator::resumeStoredUploadsOnMainActor(); });
  };
  surfaces.shortcutDefaultsMigratedThisLaunch = [] { return shortcutDefaultsMigratedThisLaunch(); };
  surfaces.livePhase = [] { return RecordingSessionCenter::shared().currentPhase(); };
  surfaces.pauseRecording = keys.pauseRecording;
  surfaces.resumeRecording = keys.resumeRecording;
  surfaces.showRecordingBar = keys.showRecordingBar;
  surfaces.confirmRestart = [show = keys.showConfirmation] {
    show(RecordingBarConfirmation::restart);
  };
  surfaces.confirmDelete = [show = keys.showConfirmation] {
    show(RecordingBarConfirmation::cancel);
  };
  surfaces.recordingBarHasPanel = keys.recordingBarHasPanel;
  surfaces.isRecordingBarHiddenByUser = keys.isRecordingBarHiddenByUser;
  surfaces.setRecordingBarHiddenByUser = keys.setRecordingBarHiddenByUser;
  surfaces.orderRecordingBarFront = keys.orderRecordingBarFront;
  surfaces.orderRecordingBarOut = keys.orderRecordingBarOut;
  surfaces.storedEmail = [] { return AuthService::shared().userEmail(); };
  surfaces.attachPendingAgreement = [] {
    RecordingConsentStore::shared().attachPendingAgreement(AuthService::shared().userId());
  };
  surfaces.refreshCurrentUserTeam = [] { UserAPIService::shared().refreshCurrentUserTeam(); };
  surfaces.confirmDeletePending = [&confirm] { return confirm.confirmDeletePending(); };
  surfaces.removePending = [](const std::string& id) { PendingUploadStore::shared().remove(id); };
  surfaces.programPath = [] { return QCoreApplication::applicationFilePath().toStdString(); };
  AppShell shell(model, defaults, quit, surfaces);
  programShell = &shell;
  onboarding.attachShell(shell);

  StatusBarMenuController::Sources menuSources;
  menuSources.bindings = [&shortcuts] { return shortcuts.bindings(); };
  menuSources.isLauncherShown = [&launcher] { return launcher.isShown(); };
  menuSources.updateReadyToRestart = [&updateBridge, &updater] {
    const auto& status = updateBridge.status.value();
    return status.kind == ShellUpdateStatus::Kind::readyToRestart && !status.mandatory &&
           !updater.isBusy();
  };
  menuSources.runningUploadTimeLeft = []() -> std::optional<std::string> {
    for (const auto& job : UploadCardController::shared()->jobs())
      if (job->isRunning()) return job->card().phase.value().detail();
    return std::nullopt;
  };
  StatusBarMenuController::Actions menu;
  menu.showLauncher = [&launcher] { launcher.show(); };
  menu.hideLauncher = [&launcher] { launcher.hide(); };
  menu.isSetupWindowVisible = surfaces.isSetupVisible;
  menu.showSetup = surfaces.showSetup;
  menu.showSignIn = [&shell] { shell.signIn(false); };
  menu.showSettings = [&settingsWindow] { settingsWindow.show(); };
  // This build has no help site: Help plays the tour.
  menu.openHelp = [&tour] { tour.show(/*autoplay=*/true); };
  launcher.connect(
      {.openSettings = menu.showSettings,
       .showSetupOrSignIn =
           [&model, &shell, &onboarding] {
             if (model.isSetupComplete())
               shell.signIn(false);
             else
               onboarding.setup().showAtPendingAnchor();
           },
       .showSetupAtPendingAnchor = [&onboarding] { onboarding.setup().showAtPendingAnchor(); },
       .playTour = menu.openHelp,
       .bindings = [&shortcuts] { return shortcuts.bindings(); },
       .hasAgreedToRecording = &model.hasAgreedToRecording,
       .setupPermissions = &setupPermissions,
       .updateRequired = &updater.isUpdateRequired,
       .allowsRecording = [&updater] { return updater.allowsRecording(); }});
  menu.toggleNotes = keys.toggleSpeakerNotes;
  menu.focusRecordingBar = keys.focusRecordingBar;
  menu.closeCountdown = [&hud] { hud.countdown().close(); };
  menu.installUpdateNow = [&updater] { updater.installNow(); };
  menu.revealInFileManager = [&reveal](const std::filesystem::path& path) {
    reveal.reveal({path});
  };
  menu.showNeutralToast = [&toasts](const std::string& title, const std::string& message) {
    toasts.show(title, message, design::ToastKind::neutral);
  };
  menu.pauseOrResume = [&shell] { shell.pauseOrResume(); };
  menu.stopAndUpload = keys.completeRecording;
  menu.confirmRestart = [&shell] { shell.confirmRestart(); };
  menu.confirmDelete = [&shell] { shell.confirmDelete(); };
  menu.toggleRecordingBar = [&shell] { shell.toggleRecordingBar(); };
  menu.cancelRecordingOnCountdown = [] {
    offMain([] { RecordingManager::shared().preparation().cancelRecordingOnCountdown(); });
  };
  menu.showUploadCards = [] { UploadCardController::shared()->showAllCards(); };
  menu.resumeStoredUploads = [&shell] { shell.resumeStoredUploads(); };
  menu.requestQuit = [&quit] { quit.requestQuit(); };
  menu.confirmDeletePending = [&shell](const AppStateModel::PendingRecording& recording) {
    shell.confirmDeletePending(recording);
  };
  menu.openURL = [&confirm](const std::string& url) { confirm.openURL(url); };
  menu.copyToClipboard = [](const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  };
  StatusBarMenuController statusMenu(model, menuSources, menu);
  StatusItem statusItem(statusMenu);

  std::unique_ptr<MainMenuKeys> mainMenuKeys;

  std::optional<Task<>> screenProbe;
  AppDelegate::Steps steps;
  steps.recoverStaleRecordingState = [] {
    RecordingState::shared().recoverFromStalePersistedStateOnLaunch();
  };
  steps.recoverTempDirectories = [] { recoverInterruptedRecordings(); };
  steps.purgeExpiredUploads = [] { PendingUploadStore::shared().purgeExpired(); };
  steps.createWorkspaceTargetStore = [] { WorkspaceTargetStore::shared(); };
  steps.installMainMenu = [&] {
    MainMenuKeys::Actions menuKeys;
    menuKeys.terminate = [&quit] { quit.requestQuit(); };
    menuKeys.settings = menu.showSettings;
    menuKeys.help = menu.openHelp;
    mainMenuKeys = std::make_unique<MainMenuKeys>(std::move(menuKeys));
    application.installEventFilter(mainMenuKeys.get());
  };
  steps.isSignedIn = [] { return AuthService::shared().isSignedIn(); };
  steps.userId = [] { return AuthService::shared().userId(); };
  steps.attachPendingAgreement = [](const std::optional<std::string>& id) {
    RecordingConsentStore::shared().attachPendingAgreement(id);
  };
  steps.refreshCurrentUserTeam = surfaces.refreshCurrentUserTeam;
  steps.startStateModel = [&model] { model.start(); };
  steps.installStatusItem = [&statusMenu, &statusItem, &installedItem, &toasts, &launcher,
                             &onboarding] {
    statusMenu.install();
    statusItem.install();
    installedItem = &statusItem;
    toasts.setAnchor(&statusItem);
    launcher.attach(statusItem, statusMenu);
    onboarding.attachCards(statusItem);
  };
  steps.loadRecordingDevices = [&launcher] { launcher.loadDevices(); };
  steps.startUpdater = [&updater] { updater.start(); };
  steps.reloadHotKeys = [&shortcuts] { shortcuts.reloadHotKeys(); };
  steps.notifications = &NotificationCenter::defaultCenter();
  steps.hasRequiredPermissions = [] { return PermissionsManager::shared().hasRequiredPermissions(); };
  steps.recheckPermissions = [&screenProbe] {
    auto& permissions = PermissionsManager::shared();
    permissions.checkAccessibilityPermission();
    screenProbe = permissions.refreshScreenRecordingPermission();
    permissions.checkMicrophonePermission();
    permissions.checkCameraPermission();
    permissions.checkInputMonitoringPermission();
  };
  steps.whenPermissionsPublished = [&screenProbe](std::function<void()> published) {
    // The probe publishes on the main queue before it finishes, so this
    // block comes after its result.
    if (!screenProbe) {
      published();
      return;
    }
    screenProbe->onFinish([published = std::move(published)](const Task<>&) {
      DispatchQueue::main().async(published);
    });
  };
  steps.updateUIAfterPermissionsGranted = [] {
    PermissionsManager::shared().updateUIAfterPermissionsGranted();
  };
  steps.finishLaunching = [&shell] { shell.finishLaunching(); };
  steps.lifecycle = quitPorts.lifecycle;
  steps.clearRecentRecordings = [] { RecentRecordingsStore::shared().save({}); };
  steps.hideAllRecordingOverlays = [&launcher] { launcher.hide(); };
  steps.cancelCountdown = [] {
    offMain([] { RecordingManager::shared().preparation().cancelRecordingOnCountdown(); });
  };
  steps.resetCountdown = [&hud] { hud.countdown().reset(); };
  steps.hideNotes = [&hud] {
    if (hud.notes().isVisible()) hud.notes().saveFrameAndHide();
  };
  steps.hideUploadCards = [] { UploadCardController::shared()->hideAllCards(); };
  steps.tearDownRecordingBar = [controller = bar.controller()] { controller->tearDown(); };
  AppDelegate delegate(defaults, steps);

  if (!installSignalPipe()) Logger::warning("SIGTERM and SIGINT end the program at once");
  QSocketNotifier signals(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signals, &QSocketNotifier::activated, [&quit] {
    char drained[16];
    while (::read(signalPipe[0], drained, sizeof drained) > 0) {
    }
    quit.requestQuit();
  });
  QuitKeyFilter quitKey([&quit] { quit.requestQuit(); });
  application.installEventFilter(&quitKey);
  QObject::connect(&application, &QGuiApplication::commitDataRequest,
                   [&quit](QSessionManager& manager) {
                     if (quit.terminateReply() == QuitDecision::Reply::cancel) manager.cancel();
                   });

  // A later launch hands over its links; one with none is a reopen.
  instance.onURLs = [&links, &shell](std::vector<std::string> forwarded) {
    if (forwarded.empty())
      shell.reopen(std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget* w) {
        return isOrdinaryWindow(programWindow(*w));
      }));
    else
      links.processURLs(forwarded);
  };

  delegate.didFinishLaunching();
  if (!urls.empty())
    DispatchQueue::main().async([&links, urls] { links.processURLs(urls); });
  const int status = QApplication::exec();
  stateModel = nullptr;
  programUpdater = nullptr;
  installedItem = nullptr;
  programShell = nullptr;
  toasts.setAnchor(nullptr);
  DispatchQueue::setMainQueueWakeHook(nullptr);
  return status;
}

}  // namespace
}  // namespace quendix::app

int main(int argc, char** argv) {
  quendix::keepLargeBlocksOutOfThreadHeaps();
  return quendix::app::run(argc, argv);
}
