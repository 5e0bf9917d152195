// The launch steps and the quit decision's ports: what the program does as
// it starts, and what a quit asks, waits for and ends with.
#include <QApplication>

#include "Program.h"
#include "ProgramRecovery.h"
#include "Services/Recording/RecordingManager.h"
#include "account/AuthService.h"
#include "account/RecordingConsentStore.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "permissions/PermissionsManager.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"
#include "shell/RecentRecordingsStore.h"
#include "shell/widgets/Relaunch.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadStore.h"
#include "upload/ui/UploadCardPanels.h"

namespace quendix::app {
namespace {

RecordingState::LifecycleState currentLifecycle() {
  return RecordingState::lifecycle(RecordingSessionCenter::shared().currentPhase());
}

}  // namespace

QuitDecision::Ports Program::quitPorts() {
  QuitDecision::Ports quitPorts;
  quitPorts.lifecycle = currentLifecycle;
  quitPorts.jobs = [cards = uploads_->cards.get()] {
    std::vector<QuitDecision::Job> jobs;
    for (const auto& job : cards->jobs())
      jobs.push_back({job->id(), job->isRunning(), job->card().phase.value().kind()});
    return jobs;
  };
  quitPorts.pendingRoot = [store = uploads_->store.get()] { return store->rootDirectory(); };
  quitPorts.ask = [this](const std::string& title, const std::string& message,
                         const std::string& safe, const std::string& action,
                         std::function<void()> run) {
    confirm_->ask(title, message, safe, action, std::move(run));
  };
  quitPorts.liveSession = [] { return RecordingSessionCenter::shared().current(); };
  quitPorts.completeRecording = [](std::function<void()> done) {
    Task<>::detached([](std::stop_token) {
      RecordingManager::shared().completeRecording();
    }).onFinish([done = std::move(done)](const Task<>&) { DispatchQueue::main().async(done); });
  };
  // The updater's switch (and its relaunch, which replaces the process)
  // comes after every other will-terminate step.
  quitPorts.exit = [this] {
    updater_->applicationWillTerminate();
    QCoreApplication::exit(0);
  };
  quitPorts.forceDisableProtections = [] {
    SystemProtectionManager::shared().forceDisableProtections();
  };
  quitPorts.removeStatusItem = [this] {
    if (statusItemInstalled_) later_.statusItem().remove();
  };
  quitPorts.startRelaunch = [](const std::string& program) { return startRelaunchHelper(program); };
  return quitPorts;
}

AppDelegate::Steps Program::launchSteps() {
  AppDelegate::Steps steps;
  steps.recoverStaleRecordingState = [] {
    RecordingState::shared().recoverFromStalePersistedStateOnLaunch();
  };
  steps.recoverTempDirectories = [this] { recoverInterruptedRecordings(*uploads_); };
  steps.purgeExpiredUploads = [store = uploads_->store.get()] { store->purgeExpired(); };
  steps.createWorkspaceTargetStore = [] { WorkspaceTargetStore::shared(); };
  steps.installMainMenu = [this] {
    // No About window in this build: its key does nothing.
    mainMenuKeys_ = std::make_unique<MainMenuKeys>(
        MainMenuKeys::Actions{.settings = [this] { settingsWindow_->show(); },
                              .terminate = commands_.requestQuit,
                              .help = [this] { playTour(); }});
    application_.installEventFilter(mainMenuKeys_.get());
  };
  steps.isSignedIn = [] { return AuthService::shared().isSignedIn(); };
  steps.userId = [] { return AuthService::shared().userId(); };
  steps.attachPendingAgreement = [](const std::optional<std::string>& id) {
    RecordingConsentStore::shared().attachPendingAgreement(id);
  };
  steps.refreshCurrentUserTeam = [] { UserAPIService::shared().refreshCurrentUserTeam(); };
  steps.startStateModel = [this] { model_->start(); };
  steps.installStatusItem = [this] {
    statusMenu_->install();
    statusItem_->install();
    statusItemInstalled_ = true;
    toasts_->setAnchor(&*statusItem_);
    // One rule keeps the floating surfaces apart: the cards keep clear of
    // the launcher and the Notes panel, the toasts of all three.
    const auto launcherAndNotes = [this] {
      std::vector<BottomLeftOriginRect> frames;
      if (const auto launcher = launcher_->shownFrame()) frames.push_back(*launcher);
      if (hud_->notes().isVisible()) frames.push_back(hud_->notes().panel()->window().frame());
      return frames;
    };
    toasts_->host().setKeepClear([this, launcherAndNotes] {
      std::vector<BottomLeftOriginRect> frames = launcherAndNotes();
      if (const UploadCardPanels* cards = onboarding_->cards()) {
        for (const auto& frame : cards->shownFrames()) frames.push_back(frame);
      }
      return frames;
    });
    launcher_->attach(*statusItem_, *statusMenu_);
    onboarding_->attachCards(*uploads_->cards.get(), *statusItem_, launcherAndNotes);
    onboarding_->cards()->onPlaced = [this] { toasts_->host().placeUnderStatusItem(); };
    launcher_->followFrame([cards = uploads_->cards.get()] { cards->layoutCards(); });
  };
  steps.loadRecordingDevices = [this] { launcher_->loadDevices(); };
  steps.startUpdater = [this] { updater_->start(); };
  steps.reloadHotKeys = [this] { shortcuts_->reloadHotKeys(); };
  steps.notifications = &NotificationCenter::defaultCenter();
  steps.hasRequiredPermissions = [] {
    return PermissionsManager::shared().hasRequiredPermissions();
  };
  steps.recheckPermissions = [this] {
    auto& permissions = PermissionsManager::shared();
    permissions.checkAccessibilityPermission();
    screenProbe_ = permissions.refreshScreenRecordingPermission();
    permissions.checkMicrophonePermission();
    permissions.checkCameraPermission();
    permissions.checkInputMonitoringPermission();
  };
  steps.whenPermissionsPublished = [this](std::function<void()> published) {
    // The probe publishes on the main queue before it finishes, so this
    // block comes after its result.
    if (!screenProbe_) {
      published();
      return;
    }
    screenProbe_->onFinish([published = std::move(published)](const Task<>&) {
      DispatchQueue::main().async(published);
    });
  };
  steps.updateUIAfterPermissionsGranted = [] {
    PermissionsManager::shared().updateUIAfterPermissionsGranted();
  };
  steps.finishLaunching = [this] { shell_->finishLaunching(); };
  steps.lifecycle = currentLifecycle;
  steps.clearRecentRecordings = [this] { recents_->save({}); };
  steps.hideAllRecordingOverlays = [this] { launcher_->hide(); };
  steps.cancelCountdown = [] {
    offMain([] { RecordingManager::shared().preparation().cancelRecordingOnCountdown(); });
  };
  steps.resetCountdown = [this] { hud_->countdown().reset(); };
  steps.hideNotes = [this] {
    if (hud_->notes().isVisible()) hud_->notes().saveFrameAndHide();
  };
  steps.hideUploadCards = [cards = uploads_->cards.get()] { cards->hideAllCards(); };
  steps.tearDownRecordingBar = [controller = bar_->controller()] { controller->tearDown(); };
  return steps;
}

}  // namespace quendix::app
