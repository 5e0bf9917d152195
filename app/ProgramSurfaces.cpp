// What the shell shows and reaches: setup, sign-in, the tour, toasts, the
// launcher, the stored uploads and the recording bar.
#include <QCoreApplication>

#include "Program.h"
#include "ProgramEngine.h"
#include "account/AuthService.h"
#include "account/RecordingConsentStore.h"
#include "account/UserAPIService.h"
#include "recording_session/RecordingSessionCenter.h"
#include "shell/ShortcutBindings.h"
#include "upload/pending/PendingUploadCoordinator.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {

AppShell::Surfaces Program::shellSurfaces() {
  AppShell::Surfaces surfaces;
  onboarding_->fillSurfaces(surfaces);
  surfaces.showTour = [this](std::function<void()> onClose) {
    tour_->show(/*autoplay=*/false, std::move(onClose));
  };
  surfaces.showShortcutSettings = [this] {
    settingsWindow_->show(settings::SettingsSection::shortcuts);
  };
  surfaces.showNeutralToast =
      [this](const std::string& title, const std::optional<std::string>& message,
             const std::optional<std::string>& actionTitle, std::function<void()> action) {
        toasts_->show(title, message, design::ToastKind::neutral, actionTitle, std::move(action));
      };
  surfaces.showSuccessToast = [this](const std::string& title) {
    toasts_->show(title, std::nullopt, design::ToastKind::success);
  };
  surfaces.showLauncher = commands_.showLauncher;
  surfaces.resumeStoredUploads = [this] { resumeStoredUploadsAndShowCards(); };
  surfaces.resumeStoredUploadsAfterSignIn = [uploads = pendingUploadEnvironment(*uploads_)] {
    offMain([uploads] { PendingUploadCoordinator::resumeStoredUploadsOnMainActor(uploads); });
  };
  surfaces.shortcutDefaultsMigratedThisLaunch = [] { return shortcutDefaultsMigratedThisLaunch(); };
  surfaces.livePhase = [sessions = session_->sessions] { return sessions->currentPhase(); };
  surfaces.pauseRecording = keys_.pauseRecording;
  surfaces.resumeRecording = keys_.resumeRecording;
  surfaces.showRecordingBar = keys_.showRecordingBar;
  surfaces.confirmRestart = [show = keys_.showConfirmation] {
    show(RecordingBarConfirmation::restart);
  };
  surfaces.confirmDelete = [show = keys_.showConfirmation] {
    show(RecordingBarConfirmation::cancel);
  };
  surfaces.recordingBarHasPanel = keys_.recordingBarHasPanel;
  surfaces.isRecordingBarHiddenByUser = keys_.isRecordingBarHiddenByUser;
  surfaces.setRecordingBarHiddenByUser = keys_.setRecordingBarHiddenByUser;
  surfaces.orderRecordingBarFront = keys_.orderRecordingBarFront;
  surfaces.orderRecordingBarOut = keys_.orderRecordingBarOut;
  surfaces.storedEmail = [this] { return account_->auth().userEmail(); };
  surfaces.attachPendingAgreement = [this] {
    account_->consent().attachPendingAgreement(account_->auth().userId());
  };
  surfaces.refreshCurrentUserTeam = [this] { account_->users().refreshCurrentUserTeam(); };
  surfaces.confirmDeletePending = [this] { return confirm_->confirmDeletePending(); };
  surfaces.removePending = [store = uploads_->store.get()](const std::string& id) {
    store->remove(id);
  };
  surfaces.programPath = [] { return QCoreApplication::applicationFilePath().toStdString(); };
  return surfaces;
}

}  // namespace quendix::app
