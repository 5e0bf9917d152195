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
QuitDecision::Ports Program::quitPorts() {
  QuitDecision::Ports quitPorts;
  quitPorts.lifecycle = [sessions = session_->sessions] {
    return RecordingState::lifecycle(sessions->currentPhase());
  };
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
  quitPorts.liveSession = [sessions = session_->sessions] { return sessions->current(); };
  quitPorts.completeRecording = [this](std::function<void()> done) {
    session_->run([](RecordingManager& manager) { manager.completeRecording(); })
        .onFinish([done = std::move(done)](const Task<>&) { DispatchQueue::main().async(done); });
  };
  // The updater's switch (and its relaunch, which replaces the process)
  // comes after every other will-terminate step.
  quitPorts.exit = [this] {
    updater_->applicationWillTerminate();
    QCoreApplication::exit(0);
  };
  quitPorts.forceDisableProtections = [protection = session_->protection] {
    protection->forceDisableProtections();
  };
  quitPorts.removeStatusItem = [this] {
    if (statusItemInstalled_) later_.statusItem().remove();
  };
  quitPorts.startRelaunch = [](const std::string& program) { return startRelaunchHelper(program); };
  return quitPorts;
}

AppDelegate::Steps Program::launchSteps() {
  AppDelegate::Steps steps;
  steps.recoverStaleRecordingState = [this] {
    session_->state.recoverFromStalePersistedStateOnLaunch();
  };
  steps.recoverTempDirectories = [this] { recoverInterruptedRecordings(*uploads_); };
  steps.purgeExpiredUploads = [store = uploads_->store.get()] { store->purgeExpired(); };
  // Made with the program's account, before the launch.
  steps.createWorkspaceTargetStore = [] {};
  steps.installMainMenu = [this] {
    // No About window in this build: its key does nothing.
    mainMenuKeys_ = std::make_unique<MainMenuKeys>(
        MainMenuKeys::Actions{.settings = [this] { settingsWindow_->show(); },
                              .terminate = commands_.requestQuit,
                              .help = [this] { playTour(); }});
    application_.installEventFilter(mainMenuKeys_.get());
  };
  steps.isSignedIn = [this] { return account_->auth().isSignedIn(); };
  steps.userId = [this] { return account_->auth().userId(); };
  steps.attachPendingAgreement = [this](const std::optional<std::string>& id) {
    account_->consent().attachPendingAgreement(id);
  };
  steps.refreshCurrentUserTeam = [this] { account_->users().refreshCurrentUserTeam(); };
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
  steps.notifications = &notifications_;
  steps.hasRequiredPermissions = [this] { return session_->permissions.hasRequiredPermissions(); };
  steps.recheckPermissions = [this] {
    auto& permissions = session_->permissions;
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
  steps.updateUIAfterPermissionsGranted = [this] {
    session_->permissions.updateUIAfterPermissionsGranted();
  };
  steps.finishLaunching = [this] { shell_->finishLaunching(); };
  steps.lifecycle = [sessions = session_->sessions] {
    return RecordingState::lifecycle(sessions->currentPhase());
  };
  steps.clearRecentRecordings = [this] { recents_->save({}); };
  steps.hideAllRecordingOverlays = [this] { launcher_->hide(); };
  steps.cancelCountdown = [this] {
    session_->run(
        [](RecordingManager& manager) { manager.preparation().cancelRecordingOnCountdown(); });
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
