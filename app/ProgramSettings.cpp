// What the settings window's panes read and call.
#include <QClipboard>
#include <QGuiApplication>

#include "Program.h"
#include "ProgramSettingsActivity.h"
#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/WorkspaceTargetStore.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "logging/Logger.h"
#include "shell/StartAtLoginManager.h"
#if QUENDIX_ENVIRONMENT_SWITCH
#include "settings/widgets/EnvironmentSection.h"
#endif

namespace quendix::app {
namespace {

// The developer build's service-environment switch; other builds have none.
std::function<QWidget*()> environmentSectionOfThisBuild(
    [[maybe_unused]] UserDefaults& defaults, [[maybe_unused]] NotificationCenter& notifications) {
#if QUENDIX_ENVIRONMENT_SWITCH
  return [&defaults, &notifications] {
    return new settings::EnvironmentSection(defaults, notifications);
  };
#else
  return {};
#endif
}

}  // namespace

settings::AccountPaneModel::Actions Program::accountActions() {
  settings::AccountPaneModel::Actions accountActions;
  accountActions.isSetupWindowVisible = [this] { return onboarding_->setup().isVisible(); };
  accountActions.showSetupWindow = [this] { onboarding_->setup().show(std::nullopt); };
  accountActions.showSignInWindow = commands_.signIn;
  accountActions.switchAccount = commands_.switchAccount;
  accountActions.signOut = [this] { account_->auth().signOut(); };
  accountActions.refreshWorkspaces = [this] { account_->workspaces().refresh(); };
  accountActions.switchWorkspace = [this](const WorkspaceTargetStore::Workspace& workspace) {
    account_->workspaces().switchWorkspace(workspace);
  };
  // The shell's questions run the shell's own sign-in and sign-out.
  accountActions.confirm = [this](const settings::AccountConfirmation& question,
                                  const std::function<void()>& action) {
    QWidget* window = nullptr;
    if (auto& settings = later_.settingsWindow(); settings.window() != nullptr)
      window = design::standardWindowWidget(*settings.window());
    const auto sheet = QtAlertPresenter::handle(window);
    confirm_->confirm(question.title, question.message, question.cancelTitle, question.actionTitle,
                      question.destructive, sheet, action);
  };
  return accountActions;
}

settings::AdvancedPaneModel::Actions Program::advancedActions() {
  settings::AdvancedPaneModel::Actions advancedActions;
  advancedActions.logFileLocation = [] { return Logger::shared().logFileURL(); };
  advancedActions.pendingFolders = [this] {
    std::vector<std::filesystem::path> folders;
    for (const auto& recording : model_->pendingRecordings.value())
      folders.push_back(recording.directory);
    return folders;
  };
  advancedActions.runSetupAgain = [this] { onboarding_->setup().show(std::nullopt); };
  advancedActions.folderNotOpened = [this](const std::filesystem::path& folder) {
    sayFolderNotOpened(folder);
  };
  advancedActions.watchTour = [this] { playTour(); };
  return advancedActions;
}

settings::SettingsServices Program::settingsServices() {
  Published<bool>& isOnline = account_->network().isOnline();
  return {
      .defaults = platform_.defaults,
      .login = {[this] { return startAtLogin_->isEnabled(); },
                [this](bool enabled) { startAtLogin_->setEnabled(enabled); }},
      .permissions = onboarding_->permissionObserving(),
      .permissionRows = onboarding_->permissionRows(),
      .updates = *updatesService_,
      .isOnline = isOnline,
      .clock = Clock::current(),
      .shortcuts = *shortcuts_,
      .recorder = *shortcutRecorder_,
      .announcer = *announcer_,
      .showSuccessToast =
          [this](const std::string& title) {
            toasts_->show(title, std::nullopt, design::ToastKind::success);
          },
      .accountSnapshot =
          [this, &isOnline] {
            settings::AccountSnapshot snapshot;
            snapshot.isSignedIn = model_->isSignedIn.value();
            snapshot.email = model_->email.value();
            snapshot.activity =
                settingsActivity<settings::AccountActivity>(model_->activity.value());
            snapshot.pendingRecordings = model_->pendingRecordings.value().size();
            auto& store = account_->workspaces();
            snapshot.workspaces = store.workspaces.value();
            snapshot.target = store.target.value();
            snapshot.isSwitching = store.isSwitching.value();
            snapshot.lastError = store.lastError.value();
            snapshot.isOnline = isOnline.value();
            return snapshot;
          },
      .accountActions = accountActions(),
      .observeAccount =
          [this, &isOnline](std::function<void()> changed) {
            auto& store = account_->workspaces();
            auto call = [changed](const auto&) { changed(); };
            std::vector<Subscription> subscriptions;
            subscriptions.push_back(model_->isSignedIn.subscribeToChanges(call));
            subscriptions.push_back(model_->email.subscribeToChanges(call));
            subscriptions.push_back(model_->activity.subscribeToChanges(call));
            subscriptions.push_back(model_->pendingRecordings.subscribeToChanges(call));
            subscriptions.push_back(store.workspaces.subscribeToChanges(call));
            subscriptions.push_back(store.target.subscribeToChanges(call));
            subscriptions.push_back(store.isSwitching.subscribeToChanges(call));
            subscriptions.push_back(store.lastError.subscribeToChanges(call));
            subscriptions.push_back(isOnline.subscribeToChanges(call));
            return subscriptions;
          },
      .reveal = reveal_,
      .advancedActions = advancedActions(),
      .observeAdvanced =
          [this, &isOnline](std::function<void()> changed) {
            auto call = [changed](const auto&) { changed(); };
            std::vector<Subscription> subscriptions;
            subscriptions.push_back(model_->pendingRecordings.subscribeToChanges(call));
            subscriptions.push_back(model_->isSignedIn.subscribeToChanges(call));
            subscriptions.push_back(isOnline.subscribeToChanges(call));
            return subscriptions;
          },
      .reportServices = settings::ReportProblemModel::standardServices(
          account_->users(), account_->problemReports(),
          [this](design::ToastKind kind, const std::string& title) {
            toasts_->show(title, std::nullopt, kind);
          },
          [](const std::string& text) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
          }),
      .isSignedIn = &model_->isSignedIn,
      .tour = &*tour_,
      .makeEnvironmentSection = environmentSectionOfThisBuild(platform_.defaults, notifications_),
  };
}

}  // namespace quendix::app
