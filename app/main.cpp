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
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ProgramLauncher.h"
#include "ProgramRecording.h"
#include "ProgramRecordingHUD.h"
#include "Services/Recording/Model/RecordingSessionCenter.h"
#include "Services/Recording/Model/RecordingState.h"
#include "Services/Recording/Model/SystemProtectionManager.h"
#include "Services/Recording/Model/TempFileManager.h"
#include "Services/Recording/RecordingManager.h"
#include "account/AuthAccountServices.h"
#include "account/AuthService.h"
#include "api/APIEnvironment.h"
#include "api/AppShellServices.h"
#include "account/RecordingConsentStore.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "permissions/PermissionsManager.h"
#include "platform/appearance/AppearanceSource.h"
#include "platform/hotkeys/linux/XcbHotKeyCenter.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/system_info/UrlOpener.h"
#include "recording_hud/NotesWindowManager.h"
#include "shell/Alert.h"
#include "shell/AppDelegate.h"
#include "shell/AppShell.h"
#include "shell/AppStateModel.h"
#include "shell/DockIconPolicy.h"
#include "shell/QuitDecision.h"
#include "shell/StatusBarMenuController.h"
#include "shell/ShellConfirm.h"
#include "shell/ShellWiring.h"
#include "shell/ShortcutBindings.h"
#include "shell/ShortcutManager.h"
#include "shell/UrlSchemeHandler.h"
#include "shell/widgets/ApplicationWindows.h"
#include "shell/widgets/QtAlertPresenter.h"
#include "shell/widgets/Relaunch.h"
#include "shell/widgets/SingleInstance.h"
#include "shell/widgets/StatusItem.h"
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

// The running program's state model; set and cleared on the main thread.
AppStateModel* stateModel = nullptr;

// What the HTTP layer tells the shell: the session the program itself ended,
// and a service that wants a newer program (the update gate is not part of
// this build yet: logged).
class ShellServices final : public AppShellServices {
 public:
  void markSessionEnded() override {
    DispatchQueue::main().async([] {
      if (stateModel != nullptr) stateModel->sessionEnded.set(true);
    });
  }
  void handleServerRequiresUpdate() override {
    Logger::warning("The service asks for a newer version of the program");
  }
};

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
  ShellConfirm confirm(presenter, announcer, UrlOpener::system(),
                       {.switchAccount = [] { AuthService::shared().initiateSignIn(); },
                        .signOut = [] { AuthService::shared().signOut(); }});

  design::HUDTheme theme(AppearanceSource::system(), design::HUDContrast::shared());
  // The notes panel's key hints read the hot keys, made after it.
  ShortcutManager* hudShortcuts = nullptr;
  auto capture = std::make_shared<X11ScreenCaptureProvider>();
  ProgramRecordingHUD hud(theme, announcer, capture, [&hudShortcuts] {
    return hudShortcuts != nullptr ? hudShortcuts->bindings() : std::vector<ShortcutBinding>{};
  });
  ProgramLauncher launcher(capture, hud);

  installProgramRecording(
      {.countdown = &hud.countdownCard(), .controls = &hud.controlsWithoutBar()});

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
  keys.toggleSpeakerNotes = [&hud] { hud.notes().toggle(); };
  ShortcutManager shortcuts(defaults, hotKeys, keys);
  hudShortcuts = &shortcuts;

  AppStateModel model(engineAppStateServices(&shortcuts), announcer);
  stateModel = &model;
  UrlSchemeHandler links(engineUrlSchemeActions(alert, [&launcher] { launcher.show(); }));
  instance.onURLs = [&links](std::vector<std::string> forwarded) {
    links.processURLs(forwarded);
  };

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
  quitPorts.exit = [] { QCoreApplication::exit(0); };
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

  AppShell::Surfaces surfaces;
  // Until the setup window and the tour land, both open the launcher.
  surfaces.showSetup = [&launcher] { launcher.show(); };
  surfaces.showTour = [&launcher](std::function<void()> onClose) {
    launcher.show();
    if (onClose) onClose();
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
  surfaces.storedEmail = [] { return AuthService::shared().userEmail(); };
  surfaces.attachPendingAgreement = [] {
    RecordingConsentStore::shared().attachPendingAgreement(AuthService::shared().userId());
  };
  surfaces.refreshCurrentUserTeam = [] { UserAPIService::shared().refreshCurrentUserTeam(); };
  surfaces.removePending = [](const std::string& id) { PendingUploadStore::shared().remove(id); };
  surfaces.programPath = [] { return QCoreApplication::applicationFilePath().toStdString(); };
  AppShell shell(model, defaults, quit, surfaces);

  StatusBarMenuController::Sources menuSources;
  menuSources.bindings = [&shortcuts] { return shortcuts.bindings(); };
  menuSources.isLauncherShown = [&launcher] { return launcher.isShown(); };
  menuSources.runningUploadTimeLeft = []() -> std::optional<std::string> {
    for (const auto& job : UploadCardController::shared()->jobs())
      if (job->isRunning()) return job->card().phase.value().detail();
    return std::nullopt;
  };
  StatusBarMenuController::Actions menu;
  menu.showLauncher = [&launcher] { launcher.show(); };
  menu.hideLauncher = [&launcher] { launcher.hide(); };
  menu.showSetup = surfaces.showSetup;
  menu.showSignIn = [] { AuthService::shared().initiateSignIn(); };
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

  // This desktop has no Dock: the rule is followed and logged, nothing more.
  DockIconPolicy dockPolicy(defaults, {.windows = dockIconWindows, .setPolicy = {}});
  std::unique_ptr<DockIconWindowWatcher> dockWatcher;
  std::unique_ptr<MainMenuKeys> mainMenuKeys;

  std::optional<Task<>> screenProbe;
  AppDelegate::Steps steps;
  steps.recoverStaleRecordingState = [] {
    RecordingState::shared().recoverFromStalePersistedStateOnLaunch();
  };
  steps.recoverTempDirectories = [] {
    TempFileManager::shared().recoverOrRemoveRecordingTempDirectories();
  };
  steps.purgeExpiredUploads = [] { PendingUploadStore::shared().purgeExpired(); };
  steps.createWorkspaceTargetStore = [] { WorkspaceTargetStore::shared(); };
  steps.startDockPolicy = [&] {
    dockPolicy.start();
    dockWatcher = std::make_unique<DockIconWindowWatcher>(dockPolicy);
    application.installEventFilter(dockWatcher.get());
  };
  steps.installMainMenu = [&] {
    MainMenuKeys::Actions menuKeys;
    menuKeys.terminate = [&quit] { quit.requestQuit(); };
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
  steps.installStatusItem = [&statusMenu, &statusItem, &installedItem, &launcher] {
    statusMenu.install();
    statusItem.install();
    installedItem = &statusItem;
    launcher.attach(statusItem, statusMenu);
  };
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
  steps.hideUploadCards = [] { UploadCardController::shared()->hideAllCards(); };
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

  delegate.didFinishLaunching();
  if (!urls.empty())
    DispatchQueue::main().async([&links, urls] { links.processURLs(urls); });
  const int status = QApplication::exec();
  stateModel = nullptr;
  installedItem = nullptr;
  DispatchQueue::setMainQueueWakeHook(nullptr);
  return status;
}

}  // namespace
}  // namespace quendix::app

int main(int argc, char** argv) { return quendix::app::run(argc, argv); }
