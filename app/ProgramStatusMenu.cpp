// The status menu's sources and actions, and what the launcher reaches of
// the shell: both open the same windows.
#include <QClipboard>
#include <QGuiApplication>

#include "Program.h"
#include "Services/Recording/RecordingManager.h"
#include "recording_hud/CountdownController.h"
#include "upload/jobs/UploadCardController.h"

namespace quendix::app {

StatusBarMenuController::Sources Program::statusMenuSources() {
  return {.bindings = [this] { return bindings(); },
          .updateReadyToRestart =
              [this] {
                const auto& status = updateBridge_->status.value();
                return status.kind == ShellUpdateStatus::Kind::readyToRestart &&
                       !status.mandatory && !updater_->isBusy();
              },
          .runningUploadTimeLeft = [cards = uploads_->cards.get()]() -> std::optional<std::string> {
            for (const auto& job : cards->jobs())
              if (job->isRunning()) return job->card().phase.value().detail();
            return std::nullopt;
          },
          .isLauncherShown = [this] { return launcher_->isShown(); }};
}

StatusBarMenuController::Actions Program::statusMenuActions() {
  StatusBarMenuController::Actions menu;
  menu.showLauncher = commands_.showLauncher;
  menu.hideLauncher = [this] { launcher_->hide(); };
  menu.isSetupWindowVisible = [this] { return onboarding_->setup().isVisible(); };
  menu.showSetup = [this] { onboarding_->setup().showAtPendingAnchor(); };
  menu.showSignIn = commands_.signIn;
  menu.showSettings = [this] { settingsWindow_->show(); };
  // This build has no help site: Help plays the tour.
  menu.openHelp = [this] { playTour(); };
  menu.toggleNotes = keys_.toggleSpeakerNotes;
  menu.focusRecordingBar = keys_.focusRecordingBar;
  menu.closeCountdown = [this] { hud_->countdown().close(); };
  menu.installUpdateNow = [this] { updater_->installNow(); };
  menu.revealInFileManager = [this](const std::filesystem::path& path) {
    showFile(path, [this](const std::filesystem::path& folder) { sayFolderNotOpened(folder); });
  };
  menu.showNeutralToast = [this](const std::string& title, const std::string& message) {
    toasts_->show(title, message, design::ToastKind::neutral);
  };
  menu.pauseOrResume = [this] { shell_->pauseOrResume(); };
  menu.stopAndUpload = keys_.completeRecording;
  menu.confirmRestart = [this] { shell_->confirmRestart(); };
  menu.confirmDelete = [this] { shell_->confirmDelete(); };
  menu.toggleRecordingBar = [this] { shell_->toggleRecordingBar(); };
  menu.cancelRecordingOnCountdown = [this] {
    session_->run(
        [](RecordingManager& manager) { manager.preparation().cancelRecordingOnCountdown(); });
  };
  menu.showUploadCards = [cards = uploads_->cards.get()] { cards->showAllCards(); };
  menu.resumeStoredUploads = [this] { shell_->resumeStoredUploads(); };
  menu.requestQuit = commands_.requestQuit;
  menu.confirmDeletePending = [this](const AppStateModel::PendingRecording& recording) {
    shell_->confirmDeletePending(recording);
  };
  menu.openURL = [this](const std::string& url) {
    confirm_->openURL(url, [this, url](bool opened) {
      if (!opened) sayBrowserNotOpened(url);
    });
  };
  menu.copyToClipboard = [](const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  };
  return menu;
}

ProgramLauncher::Shell Program::launcherShell() {
  return {.openSettings = [this] { settingsWindow_->show(); },
          .showSetupOrSignIn =
              [this] {
                if (model_->isSetupComplete())
                  commands_.signIn();
                else
                  onboarding_->setup().showAtPendingAnchor();
              },
          .showSetupAtPendingAnchor = [this] { onboarding_->setup().showAtPendingAnchor(); },
          .playTour = [this] { playTour(); },
          .bindings = [this] { return bindings(); },
          .hasAgreedToRecording = model_->hasAgreedToRecording,
          .setupPermissions = *setupPermissions_,
          .updateRequired = updater_->isUpdateRequired,
          .allowsRecording = [this] { return updater_->allowsRecording(); }};
}

}  // namespace quendix::app
