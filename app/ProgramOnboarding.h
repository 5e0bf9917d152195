#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProgramEngine.h"
#include "design/ToastCenter.h"
#include "foundation/Required.h"
#include "setup/SettingsPermissions.h"
#include "setup/SetupWindowController.h"
#include "shell/AppShell.h"

class QWidget;

namespace quendix {
class AppearanceSource;
class AppStateModel;
class DisplayOptions;
class QtShellToasts;
class RecentRecordingsStore;
class SetupPermissionsModel;
class ShortcutManager;
class SignInWindowController;
class StatusItem;
class UploadCardController;
class UploadCardPanels;
class UserDefaults;
namespace design {
class Announcer;
class PanelEnvironment;
}
}  // namespace quendix

namespace quendix::app {

class ProgramAccount;

// The first-run setup window, the sign-in window, the workspace notices and
// the upload card panels with what the cards reach of the program (its
// windows, its state model and recent list, the device recordings' kinds),
// wired to the program's shell. Made once on the
// main thread, after the toasts and before the shell's surfaces; every
// reference outlives it.
class ProgramOnboarding {
 public:
  struct Program {
    UserDefaults& defaults;
    AppStateModel& model;
    RecentRecordingsStore& recents;
    SetupPermissionsModel& permissions;
    ShortcutManager& shortcuts;
    QtShellToasts& toasts;
    design::Announcer& announcer;
    // Where the upload cards' panels are made.
    design::PanelEnvironment& panels;
    // Through the program's opener (ShellConfirm::openURL).
    Required<std::function<void(const std::string&)>> openURL;
    Required<std::function<void()>> showAccountSettings;
    // The tour with autoplay; `onClose` once its window closed.
    Required<std::function<void(std::function<void()> onClose)>> playTour;
    Required<std::function<void()>> showLauncher;
    // The program's sign-in command.
    Required<std::function<void()>> signIn;
    Required<std::function<void()>> resumeStoredUploads;
    // Shows a recording's file in the desktop's file manager; `done` says
    // false when the desktop showed nothing.
    Required<std::function<void(const std::filesystem::path&, std::function<void(bool)> done)>>
        showFile;
    // Where the upload cards reach the program's windows: filled with this
    // object's and emptied as it goes.
    UploadCardShell cards;
    // The desktop's colour scheme and display options the windows and cards
    // follow.
    Required<std::shared_ptr<AppearanceSource>> appearance;
    Required<std::shared_ptr<DisplayOptions>> displayOptions;
    // The desktop's opener: the browser's sign-in.
    Required<std::shared_ptr<UrlOpener>> urls;
    // The sign-in, the session, the workspace and the agreement the setup
    // and the sign-in window show.
    ProgramAccount& account;
  };

  explicit ProgramOnboarding(Program program);
  ~ProgramOnboarding();
  ProgramOnboarding(const ProgramOnboarding&) = delete;
  ProgramOnboarding& operator=(const ProgramOnboarding&) = delete;

  // The shell's setup and sign-in surfaces.
  void fillSurfaces(AppShell::Surfaces& surfaces);
  // Once the shell exists: its relaunch for the setup's restarts and its
  // follow-up of a finished sign-in.
  void attachShell(AppShell& shell);
  // Once the tray has its icon: the card panels of `controller` in its
  // corner. `keepClear`: the windows besides the status item the cards
  // leave uncovered.
  void attachCards(UploadCardController& controller, const StatusItem& item,
                   std::function<std::vector<BottomLeftOriginRect>()> keepClear);

  setup::SetupWindowController& setup() { return *setup_; }
  SignInWindowController& signIn() { return *signIn_; }

  // The settings' Recording pane: the setup's permission rows.
  settings::PermissionObserving& permissionObserving() { return permissionObserving_; }
  std::function<std::vector<QWidget*>()> permissionRows();

  // The upload cards' panels, once attached.
  UploadCardPanels* cards() const { return cards_.get(); }
  // A recording too short to keep, on the cards once they are attached.
  void showTooShortNotice();
  // The sign-in flow's shell hooks left unset, once the shell is attached.
  const std::vector<std::string>& signInShellMissing() const { return signInShellMissing_; }

 private:
  Program program_;
  AppShell* shell_ = nullptr;
  design::ToastCenter setupToasts_;
  setup::SettingsPermissionObserving permissionObserving_;
  std::unique_ptr<SignInWindowController> signIn_;
  std::unique_ptr<setup::SetupWindowController> setup_;
  std::shared_ptr<UploadCardPanels> cards_;
  std::vector<std::string> signInShellMissing_;
};

}  // namespace quendix::app
