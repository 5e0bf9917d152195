#include "shell/StatusBarMenuController.h"

#include "foundation/DispatchQueue.h"
#include "logging/PortCheck.h"

namespace quendix {

namespace {

using Kind = AppStateModel::Activity::Kind;
using Action = StatusMenuAction;

void call(const std::function<void()>& f) {
  if (f) f();
}

bool isRecordingPhase(Kind kind) {
  return kind == Kind::recording || kind == Kind::paused || kind == Kind::saving;
}

}  // namespace

// Every field is listed here; the size check catches one added to the
// record and not to the list.
static_assert(sizeof(StatusBarMenuController::Actions) == 25 * sizeof(std::function<void()>));

std::vector<std::string> StatusBarMenuController::Actions::missing() const {
  return PortCheck()
      .require(showLauncher, "showLauncher")
      .require(hideLauncher, "hideLauncher")
      .require(isSetupWindowVisible, "isSetupWindowVisible")
      .require(showSetup, "showSetup")
      .require(showSignIn, "showSignIn")
      .require(showSettings, "showSettings")
      .require(openHelp, "openHelp")
      .require(toggleNotes, "toggleNotes")
      .require(focusRecordingBar, "focusRecordingBar")
      .require(pauseOrResume, "pauseOrResume")
      .require(stopAndUpload, "stopAndUpload")
      .require(confirmRestart, "confirmRestart")
      .require(confirmDelete, "confirmDelete")
      .require(toggleRecordingBar, "toggleRecordingBar")
      .require(closeCountdown, "closeCountdown")
      .require(cancelRecordingOnCountdown, "cancelRecordingOnCountdown")
      .require(showUploadCards, "showUploadCards")
      .require(resumeStoredUploads, "resumeStoredUploads")
      .require(installUpdateNow, "installUpdateNow")
      .require(requestQuit, "requestQuit")
      .require(revealInFileManager, "revealInFileManager")
      .require(confirmDeletePending, "confirmDeletePending")
      .require(openURL, "openURL")
      .require(copyToClipboard, "copyToClipboard")
      .require(showNeutralToast, "showNeutralToast")
      .missing();
}

StatusBarMenuController::StatusBarMenuController(AppStateModel& model, Sources sources,
                                                 Actions actions)
    : model_(model),
      sources_(std::move(sources)),
      actions_(std::move(actions)),
      alive_(std::make_shared<bool>(true)) {
  reportMissingPorts("StatusBarMenuController::Actions", actions_.missing());
}

StatusBarMenuController::~StatusBarMenuController() {
  *alive_ = false;
  subscriptions_.clear();
  headerTimer_.reset();
}

void StatusBarMenuController::install() {
  if (installed_) return;
  installed_ = true;
  auto changed = [this](const auto&) { scheduleRefresh(); };
  subscriptions_.push_back(model_.activity.subscribeToChanges(changed));
  subscriptions_.push_back(model_.elapsedSeconds.subscribeToChanges(changed));
  // What the attention flag is made of.
  subscriptions_.push_back(model_.isSignedIn.subscribeToChanges(changed));
  subscriptions_.push_back(model_.requiredPermissionsGranted.subscribeToChanges(changed));
  subscriptions_.push_back(model_.hasAgreedToRecording.subscribeToChanges(changed));
  subscriptions_.push_back(model_.uploadNeedsAttention.subscribeToChanges(changed));
  subscriptions_.push_back(model_.isUpdateRequired.subscribeToChanges(changed));
  refresh();
}

void StatusBarMenuController::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  DispatchQueue::main().async([this, alive = alive_] {
    if (!*alive) return;
    refreshQueued_ = false;
    refresh();
  });
}

void StatusBarMenuController::refresh() {
  const auto activity = model_.activity.value();
  const auto elapsed = model_.elapsedSeconds.value();
  auto p = statusItemPresentation(activity, elapsed, model_.needsAttention(),
                                  {sources_.appLocale, sources_.currentLocale});
  if (auto spoken = throttle_.update(activity.kind, elapsed, p.spokenValue))
    spokenValue.setIfChanged(*spoken);
  presentation.setIfChanged(std::move(p));
}

bool StatusBarMenuController::click(bool secondary) {
  const bool shown = sources_.isLauncherShown();
  switch (statusItemClick(secondary, model_.activity.value().kind, shown)) {
    case StatusItemClickResult::showMenu:
      return true;
    case StatusItemClickResult::showLauncher:
      call(actions_.showLauncher);
      return false;
    case StatusItemClickResult::hideLauncher:
      call(actions_.hideLauncher);
      return false;
  }
  return false;
}

StatusMenuInputs StatusBarMenuController::inputs() const {
  StatusMenuInputs in;
  in.activity = model_.activity.value();
  in.elapsedSeconds = model_.elapsedSeconds.value();
  in.isSignedIn = model_.isSignedIn.value();
  in.isSetupComplete = model_.isSetupComplete();
  in.pendingRecordings = model_.pendingRecordings.value();
  in.recent = model_.recent.value();
  in.bindings = sources_.bindings();
  in.updateReadyToRestart = sources_.updateReadyToRestart();
  in.runningUploadTimeLeft = sources_.runningUploadTimeLeft();
  in.now = Clock::current().wallNow();
  in.appLocale = sources_.appLocale;
  in.currentLocale = sources_.currentLocale;
  in.timeZone = sources_.timeZone;
  return in;
}

StatusMenuDescription StatusBarMenuController::menuWillOpen() {
  StatusMenuDescription menu = statusMenuDescription(inputs());
  hasTickingHeader_ = menu.headerIndex.has_value();
  if (hasTickingHeader_) headerTitle.set(menu.items[*menu.headerIndex].title);
  headerTimer_ = std::make_unique<DispatchTimer>(
      DispatchQueue::main(), kHeaderInterval, Clock::Duration::zero(),
      [this, alive = alive_] {
        if (*alive) updateHeader();
      });
  headerTimer_->start();
  return menu;
}

void StatusBarMenuController::menuDidClose() {
  headerTimer_.reset();
  hasTickingHeader_ = false;
}

void StatusBarMenuController::updateHeader() {
  // Only the recording header follows the clock; the others stay as built.
  const auto activity = model_.activity.value();
  if (!hasTickingHeader_ || !isRecordingPhase(activity.kind)) return;
  headerTitle.setIfChanged(
      statusMenuRecordingHeaderTitle(activity.kind, model_.elapsedSeconds.value()));
}

StatusMenuDescription StatusBarMenuController::makeLauncherMenu() const {
  return launcherMenuDescription(inputs());
}

std::optional<AppStateModel::PendingRecording> StatusBarMenuController::pendingRecording(
    const std::string& id) const {
  for (const auto& recording : model_.pendingRecordings.value())
    if (recording.id == id) return recording;
  return std::nullopt;
}

void StatusBarMenuController::perform(Action action,
                                      const std::optional<std::string>& representedObject) {
  switch (action) {
    case Action::none:
      return;
    case Action::newRecording:
      return call(actions_.showLauncher);
    case Action::signIn:
      // The setup window has its own sign-in step.
      if (actions_.isSetupWindowVisible && actions_.isSetupWindowVisible())
        return call(actions_.showSetup);
      return call(actions_.showSignIn);
    case Action::openSetup:
      return call(actions_.showSetup);
    case Action::openSettings:
      return call(actions_.showSettings);
    case Action::openHelp:
      return call(actions_.openHelp);
    case Action::toggleNotes:
      return call(actions_.toggleNotes);
    case Action::focusRecordingBar:
      // After the menu has closed, so the bar can take the focus.
      DispatchQueue::main().async([f = actions_.focusRecordingBar] { call(f); });
      return;
    case Action::pauseOrResume:
      return call(actions_.pauseOrResume);
    case Action::stopAndUpload:
      return call(actions_.stopAndUpload);
    case Action::restartRecording:
      return call(actions_.confirmRestart);
    case Action::deleteRecording:
      return call(actions_.confirmDelete);
    case Action::toggleRecordingBar:
      return call(actions_.toggleRecordingBar);
    case Action::cancelCountdown:
      call(actions_.closeCountdown);
      return call(actions_.cancelRecordingOnCountdown);
    case Action::showUpload:
      return call(actions_.showUploadCards);
    case Action::restartToUpdate:
      return call(actions_.installUpdateNow);
    case Action::quit:
      return call(actions_.requestQuit);
    case Action::uploadPending:
      // Resumes every stored upload, not only the chosen one.
      call(actions_.resumeStoredUploads);
      return call(actions_.showUploadCards);
    case Action::showPendingFiles:
      if (!representedObject) return;
      if (auto recording = pendingRecording(*representedObject); recording &&
                                                                 actions_.revealInFileManager)
        actions_.revealInFileManager(recording->directory);
      return;
    case Action::deletePending:
      if (!representedObject) return;
      if (auto recording = pendingRecording(*representedObject); recording &&
                                                                 actions_.confirmDeletePending)
        actions_.confirmDeletePending(*recording);
      return;
    case Action::openRecent:
      if (representedObject && actions_.openURL) actions_.openURL(*representedObject);
      return;
    case Action::copyRecentLink:
      if (!representedObject) return;
      if (actions_.copyToClipboard) actions_.copyToClipboard(*representedObject);
      if (actions_.showNeutralToast)
        actions_.showNeutralToast("Link copied", "Only people in this workspace can open it.");
      return;
  }
}

}  // namespace quendix
