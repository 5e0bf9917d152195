// The updater's ports: the install, the feed, when an install would disturb
// the user, and where its window and toasts show.
#include <filesystem>
#include <system_error>

#include "Program.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "upload/jobs/UploadCardController.h"

namespace quendix::app {
namespace {

// Whether an install now would disturb a recording of `sessions` or an
// upload of `cards`.
bool isBusyForUpdate(const RecordingSessionCenter& sessions, const UploadCardController& cards,
                     bool overridePrompts) {
  if (RecordingState::lifecycle(sessions.currentPhase()) != RecordingState::LifecycleState::idle)
    return true;
  std::vector<UploadCardController::UpdateState> states;
  for (const auto& job : cards.jobs()) states.push_back(cards.updateState(*job));
  return UploadCardController::uploadsBlockUpdate(states, overridePrompts);
}

}  // namespace

AppUpdaterPorts Program::updaterPorts() {
  AppUpdaterPorts updatePorts;
  updatePorts.defaults = &platform_.defaults;
  updatePorts.makeUpdater = [this](const UpdateHost& host, UpdateUserDriver& driver,
                                   UpdaterDelegate& delegate) {
    return std::unique_ptr<Updater>(
        std::make_unique<LinuxUpdater>(host, driver, delegate, updaterOptions_));
  };
  {
    std::error_code ignored;
    updatePorts.host = {QUENDIX_PROGRAM_VERSION, QUENDIX_PROGRAM_VERSION,
                        std::filesystem::read_symlink("/proc/self/exe", ignored)};
  }
  updatePorts.shortVersion = QUENDIX_PROGRAM_VERSION;
  updatePorts.feedURL = LinuxUpdater::feedURLOfThisBuild();
  updatePorts.isBusy = [sessions = session_->sessions,
                        cards = uploads_->cards.get()](bool overridePrompts) {
    return isBusyForUpdate(*sessions, *cards, overridePrompts);
  };
  updatePorts.secondsSinceLastInput = [this] { return idleTime_.secondsSinceLastInput(); };
  updatePorts.showUpdateWindow = [this] {
    if (updateWindow_) updateWindow_->show();
  };
  updatePorts.showToast = [this](UpdateToast toast) { toasts_->showUpdateToast(std::move(toast)); };
  return updatePorts;
}

}  // namespace quendix::app
