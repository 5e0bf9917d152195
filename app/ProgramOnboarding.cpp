#include "ProgramOnboarding.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ProgramAccount.h"
#include "ProgramShellWiring.h"
#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/RecordingConsentStore.h"
#include "account/SignInFlow.h"
#include "account/WorkspaceTargetStore.h"
#include "account/ui/SignInWindow.h"
#include "account/ui/widgets/SignInView.h"
#include "capture/camera/DeviceModel.h"
#include "design/Announcer.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "platform/appearance/AppearanceSource.h"
#include "platform/system_info/UrlOpener.h"
#include "setup/widgets/SetupProgram.h"
#include "setup/widgets/SetupRows.h"
#include "setup/widgets/SetupWindow.h"
#include "shell/MenuBarFormatting.h"
#include "shell/RecentRecordingsStore.h"
#include "shell/UploadCardShellState.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/StatusItem.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/jobs/UploadJobEnvironment.h"
#include "upload/ui/UploadCardPanels.h"
#include "upload/ui/widgets/QtUploadCardPanels.h"

namespace quendix::app {
namespace {

// The kind the launcher entered for a device recording, in the cards' terms.
std::optional<UploadJobEnvironment::DeviceKind> cardDeviceKind(const std::string& recordingId) {
  const auto& kinds = deviceKindsByRecordingId();
  const auto found = kinds.find(recordingId);
  if (found == kinds.end()) return std::nullopt;
  switch (found->second) {
    case DeviceKind::iPhone:
      return UploadJobEnvironment::DeviceKind::iPhone;
    case DeviceKind::iPad:
      return UploadJobEnvironment::DeviceKind::iPad;
    case DeviceKind::unknown:
      break;
  }
  return UploadJobEnvironment::DeviceKind::unknown;
}

SignInFlow::Origin flowOrigin(AppShell::SignInOrigin origin) {
  switch (origin) {
    case AppShell::SignInOrigin::setup:
      return SignInFlow::Origin::setup;
    case AppShell::SignInOrigin::settings:
      return SignInFlow::Origin::settings;
    case AppShell::SignInOrigin::standalone:
      break;
  }
  return SignInFlow::Origin::standalone;
}

AppShell::SignInOrigin shellOrigin(SignInFlow::Origin origin) {
  switch (origin) {
    case SignInFlow::Origin::setup:
      return AppShell::SignInOrigin::setup;
    case SignInFlow::Origin::settings:
      return AppShell::SignInOrigin::settings;
    case SignInFlow::Origin::standalone:
      break;
  }
  return AppShell::SignInOrigin::standalone;
}

}  // namespace

ProgramOnboarding::ProgramOnboarding(Program program)
    : program_(std::move(program)),
      setupToasts_(program_.announcer),
      permissionObserving_(program_.permissions),
      signIn_(makeQtSignInWindowController(
          {program_.account.signIn(), program_.account.auth(),
           program_.account.network().isOnline(), program_.account.webBase(), program_.appearance,
           program_.displayOptions, program_.defaults, program_.toasts, program_.announcer})) {
  auto& account = program_.account;
  const std::string webBase = account.webBase();
  auto environment = setup::qtSetupEnvironment(setup::SetupProgram{
      program_.defaults, program_.model, account.signIn(), program_.permissions, account.network(),
      account.workspaces(), account.auth(), account.consent(), program_.shortcuts, setupToasts_,
      webBase,
      // The agreement's pages are served with the service's web pages.
      webBase, program_.openURL.get(), program_.showAccountSettings.get(), program_.playTour.get(),
      program_.showLauncher.get(), program_.resumeStoredUploads.get(),
      [this](const std::string& title, const std::string& message) {
        program_.toasts.present(title, message, design::ToastKind::neutral);
      },
      [this] {
        if (shell_ != nullptr) shell_->relaunch();
      },
      [options = program_.displayOptions.get()] { return options->reduceMotion(); },
      program_.appearance.get(), program_.panels.contrast()});
  // The window's toasts show inside it while it is the key window.
  environment.makeWindow = [this, make = std::move(environment.makeWindow)](
                               std::optional<setup::SetupStep> anchor,
                               std::function<void()> openRecorder,
                               std::function<void(SetupPermission)> restart) {
    auto window = make(anchor, std::move(openRecorder), std::move(restart));
    if (auto* qt = dynamic_cast<setup::QtSetupWindow*>(window.get()))
      program_.toasts.registerWindow(qt->widget(), setupToasts_);
    return window;
  };
  setup_ = std::make_unique<setup::SetupWindowController>(std::move(environment));

  auto state = uploadCardShellState(program_.model, program_.recents);
  UploadJobEnvironment::ProgramShell cardShell{
      .announce =
          [this](const std::string& text, bool highPriority) {
            program_.announcer.announce(text, highPriority ? design::Announcer::Priority::high
                                                           : design::Announcer::Priority::medium);
          },
      .copyToPasteboard =
          [](const std::string& text) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
          },
      .isSetupWindowVisible = [this] { return setup_->isVisible(); },
      .showSetupWindow = [this] { setup_->show(std::nullopt); },
      .showSignInWindow = program_.signIn.get(),
      .showFile = program_.showFile.get(),
      .setAppUploadProgress = std::move(state.setAppUploadProgress),
      .addRecentRecording = std::move(state.addRecentRecording),
      .deviceKind = cardDeviceKind,
      // The process's locale, as the status menu's dates.
      .shortDate =
          [](std::chrono::system_clock::time_point date) { return recordingDateText(date, {}); }};
  *program_.cards = std::move(cardShell);
}

ProgramOnboarding::~ProgramOnboarding() {
  // The flow and the cards outlive this object: nothing of it stays in them.
  SignInFlow::Shell bare;
  bare.openURL = [urls = program_.urls.get()](const std::string& url, UrlOpener::Done done) {
    urls->open(url, std::move(done));
  };
  program_.account.signIn().setShell(std::move(bare));
  program_.cards->reset();
}

void ProgramOnboarding::fillSurfaces(AppShell::Surfaces& surfaces) {
  surfaces.consumeReopenAfterRelaunch = [this] { return setup_->consumeReopenAfterRelaunch(); };
  surfaces.showSetup = [this] { setup_->showAtPendingAnchor(); };
  surfaces.isSetupVisible = [this] { return setup_->isVisible(); };
  surfaces.bringSetupForward = [this] { setup_->show(std::nullopt); };
  surfaces.showSignInWindow = [this] { signIn_->show(); };
  surfaces.closeSignInWindow = [this] { signIn_->closeWindow(); };
  surfaces.beginSwitchAccountSignIn = [&account = program_.account] {
    account.signIn().open(account.auth().beginSignIn(false, true),
                          flowOrigin(AppShell::SignInOrigin::settings), true);
  };
}

void ProgramOnboarding::attachShell(AppShell& shell) {
  shell_ = &shell;
  SignInFlow::Shell hooks;
  hooks.openURL = [urls = program_.urls.get()](const std::string& url, UrlOpener::Done done) {
    urls->open(url, std::move(done));
  };
  hooks.announce = [this](const std::string& text) {
    program_.announcer.announce(text, design::Announcer::Priority::medium);
  };
  hooks.copyToPasteboard = [](const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  };
  hooks.showToast = [this](const std::string& title, const std::string& message) {
    program_.toasts.show(title, message, design::ToastKind::neutral);
  };
  hooks.isSignInWindowVisible = [this] { return signIn_->isVisible(); };
  hooks.isSetupWindowVisible = [this] { return setup_->isVisible(); };
  hooks.didSignIn = [this](SignInFlow::Origin origin) {
    if (shell_ != nullptr) shell_->didSignIn(shellOrigin(origin));
  };
  hooks.clearRecentRecordings = [this] { program_.recents.save({}); };
  signInShellMissing_ = hooks.missing();
  program_.account.signIn().setShell(std::move(hooks));
}

void ProgramOnboarding::attachCards(UploadCardController& controller, const StatusItem& item,
                                    std::function<std::vector<BottomLeftOriginRect>()> keepClear) {
  cards_ = attachQtUploadCardPanels(
      controller, [&item] { return item.anchorFrame(); }, std::move(keepClear),
      program_.displayOptions.get(), program_.panels);
}

void ProgramOnboarding::showTooShortNotice() {
  if (cards_) cards_->showNotice("That was too short to save.");
}

std::function<std::vector<QWidget*>()> ProgramOnboarding::permissionRows() {
  return [this] {
    return setup::makeSettingsPermissionRows(program_.permissions, [this] {
      if (shell_ != nullptr) shell_->relaunch();
    });
  };
}

}  // namespace quendix::app
