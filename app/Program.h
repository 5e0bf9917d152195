#pragma once

#include <QMessageBox>
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ProgramAccount.h"
#include "ProgramBar.h"
#include "ProgramLauncher.h"
#include "ProgramOnboarding.h"
#include "ProgramRecording.h"
#include "ProgramRecordingHUD.h"
#include "ProgramRecordingServices.h"
#include "ProgramSession.h"
#include "api/APIEnvironment.h"
#include "design/Announcer.h"
#include "design/ToastCenter.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Published.h"
#include "foundation/Required.h"
#include "foundation/Subscription.h"
#include "foundation/Task.h"
#include "permissions/PermissionsManager.h"
#include "platform/updates/linux/LinuxUpdater.h"
#include "platform/updates/linux/ScreenSaverIdleTime.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShellUpdatesService.h"
#include "settings/TourWindowController.h"
#include "settings/widgets/DesktopFileReveal.h"
#include "settings/widgets/QtShortcutKeyTap.h"
#include "settings/widgets/SettingsPaneFactory.h"
#include "shell/Alert.h"
#include "shell/AppDelegate.h"
#include "shell/AppShell.h"
#include "shell/AppStateModel.h"
#include "shell/AppUpdater.h"
#include "shell/QuitDecision.h"
#include "shell/RecentRecordingsStore.h"
#include "shell/SetupPermissionsModel.h"
#include "shell/ShellConfirm.h"
#include "shell/ShellUpdateBridge.h"
#include "shell/ShortcutManager.h"
#include "shell/StartAtLoginManager.h"
#include "shell/StartupSoundPlayer.h"
#include "shell/StatusBarMenuController.h"
#include "shell/UrlSchemeHandler.h"
#include "shell/widgets/ApplicationWindows.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/QtAlertPresenter.h"
#include "shell/widgets/StatusItem.h"
#include "shell/widgets/UpdateWindow.h"

class QApplication;

namespace quendix {
class AudioOutputProbe;
class CameraAccess;
class CameraSystem;
class CredentialStore;
class ExternalCaptureDevices;
class LoginItem;
class UsbMobileBus;
class UserNotifications;
class HotKeyCenter;
class InputSystem;
class InstanceRegistry;
class LocalFileSystem;
class MediaFileDuration;
class NetworkPathMonitor;
class PowerAssertions;
class ProcessExecutableLookup;
class RecordingPreferences;
class RecordingServices;
class SystemInfo;
class UrlOpener;
class WindowServer;
class ScreenCaptureProvider;
class SharedCameraCaptureSession;
class SingleInstance;
class SoundServer;
class UserDefaults;
}  // namespace quendix

namespace quendix::app {

// Runs `body` on a task of its own, for work that blocks its caller (the
// recording manager's calls go through `ProgramSession::run` instead).
void offMain(std::function<void()> body);

// Everything the program makes over the engine's shared objects, its
// members in the order they depend on each other. The constructor builds
// them in phases, each after the ones it reaches, and then hands what later
// phases made to the earlier ones that need it in one step
// (`connectPhases`); `run` connects the process to them and launches.
class Program {
 public:
  // What the program takes from the machine: the real ones in the
  // program, fakes in the test over its builders. Each is made once and
  // shared by everything that reaches that part of the machine.
  struct Platform {
    UserDefaults& defaults;
    HotKeyCenter& hotKeys;
    // Everything that captures the screen or lists its displays and windows.
    std::shared_ptr<ScreenCaptureProvider> capture;
    // The microphones, system audio, device list and level meters; null
    // without a sound server, which leaves recordings without microphone
    // and system audio and the launcher without microphones.
    std::shared_ptr<SoundServer> sound;
    // The desktop's input: the recordings' event tap and focus, the input
    // monitoring check and the launcher's outside clicks.
    Required<std::shared_ptr<InputSystem>> input;
    // The desktop's windows: the window-control check, raising, moving and
    // resizing the recorded window.
    Required<std::shared_ptr<WindowServer>> windows;
    // The cameras: the camera check, the launcher's camera list, and the
    // one camera session of the launcher's preview, the bubble and the
    // camera recording.
    Required<std::shared_ptr<CameraAccess>> cameraAccess;
    Required<std::shared_ptr<CameraSystem>> cameras;
    // The desktop's colour scheme and display options (contrast, reduce
    // motion) that every window, panel and toast follows.
    Required<std::shared_ptr<AppearanceSource>> appearance;
    Required<std::shared_ptr<DisplayOptions>> displayOptions;
    // The desktop's opener of pages and folders.
    Required<std::shared_ptr<UrlOpener>> urls;
    // The user's and the machine's names, for the sign-in.
    Required<std::shared_ptr<SystemInfo>> systemInfo;
    // Where the account's credentials are kept.
    Required<std::shared_ptr<CredentialStore>> credentials;
    // A new watcher of the machine's network path for each reader (a
    // watcher starts once): the online flag and the HTTP sessions.
    Required<std::function<std::unique_ptr<NetworkPathMonitor>()>> networkPaths;
    // Makes the HTTP sessions of the service's calls, the uploads and the
    // problem reports.
    Required<APIEnvironment::SessionFactory> http;
    // The length of a recorded video: the completion's checks, the cards.
    Required<std::shared_ptr<MediaFileDuration>> durations;
    // The sleep guards of the recordings and the uploads.
    Required<std::shared_ptr<PowerAssertions>> power;
    // Which program another process runs: the launch sweep leaves the
    // folders of another running copy alone.
    Required<std::shared_ptr<const ProcessExecutableLookup>> processes;
    // The kept recordings' copies, and the other running copies that may
    // be writing them.
    Required<std::shared_ptr<LocalFileSystem>> files;
    Required<std::shared_ptr<InstanceRegistry>> instances;
    // The iPhones and iPads on the USB bus, and the capture devices they
    // offer: the launcher's device rows and the device recordings.
    Required<std::shared_ptr<UsbMobileBus>> usb;
    Required<std::shared_ptr<ExternalCaptureDevices>> captureDevices;
    // Decodes the start sound for playing on the desktop's sound.
    Required<StartupSoundPlayer::Loader> soundClips;
    // Whether the desktop starts the program at login.
    Required<std::shared_ptr<LoginItem>> loginItem;
    // The desktop's notifications: the workspace notices.
    Required<std::shared_ptr<UserNotifications>> notifications;
  };

  Program(QApplication& application, Platform platform);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Hands the process's signals, keys and later launches to the program,
  // runs the launch steps and the loop; the loop's status.
  int run(SingleInstance& instance, const std::vector<std::string>& urls);

  // Each port record the program built, with the required ports it left
  // unset (none when all are wired).
  struct RecordCheck {
    std::string record;
    std::vector<std::string> missing;
  };
  const std::vector<RecordCheck>& portRecords() const { return records_; }
  // The launcher, for a look at what it lists.
  const ProgramLauncher& launcher() const { return *launcher_; }
  // The recording session's objects, for a look at what they reach.
  ProgramSession& session() { return *session_; }
  // The account and the service's calls, for a look at what they reach.
  ProgramAccount& account() { return *account_; }
  // The upload side the program made, for a look at what it reaches.
  const ProgramUploads& uploads() const { return *uploads_; }
  // The program's notification centre, for a look at who follows it.
  NotificationCenter& notifications() { return notifications_; }
  // What the program's panels share, for a look at how they are coloured.
  design::PanelEnvironment& panels() { return *panels_; }

 private:
  class ShellServices;

  // What earlier phases (and the commands, made before any) reach of the
  // objects later phases make. `connectPhases` hands them over, all at
  // once, as the constructor's last step; reaching one before that is a
  // wiring fault and throws std::logic_error.
  class Later {
   public:
    bool connected() const { return connected_; }
    ProgramLauncher& launcher() const { return reach(launcher_, "launcher"); }
    ShortcutManager& shortcuts() const { return reach(shortcuts_, "hot keys"); }
    QuitDecision& quit() const { return reach(quit_, "quit decision"); }
    ProgramOnboarding& onboarding() const { return reach(onboarding_, "setup"); }
    ProgramBar& bar() const { return reach(bar_, "recording bar"); }
    settings::SettingsWindowController& settingsWindow() const {
      return reach(settingsWindow_, "settings window");
    }
    AppShell& shell() const { return reach(shell_, "shell"); }
    StatusItem& statusItem() const { return reach(statusItem_, "status item"); }

   private:
    friend class Program;
    template <typename T>
    T& reach(T* object, const char* name) const {
      if (!connected_)
        throw std::logic_error(std::string("the program's ") + name +
                               " is reached before the phases are connected");
      return *object;
    }

    bool connected_ = false;
    ProgramLauncher* launcher_ = nullptr;
    ShortcutManager* shortcuts_ = nullptr;
    QuitDecision* quit_ = nullptr;
    ProgramOnboarding* onboarding_ = nullptr;
    ProgramBar* bar_ = nullptr;
    settings::SettingsWindowController* settingsWindow_ = nullptr;
    AppShell* shell_ = nullptr;
    StatusItem* statusItem_ = nullptr;
  };

  // The phases, in order.
  // The engine's shared instances over the platform, before any phase
  // reaches them.
  void installMachine();
  // The account and the service's environment, before anything that
  // reaches them.
  void buildAccount();
  void buildFoundation();
  void buildRecordingSurfaces();
  void buildUpdates();
  void buildRecording();
  void buildShellState();
  void buildSettings();
  void buildShell();
  void buildStatusMenu();
  void buildLaunchSteps();
  void connectPhases();
  void connectProcess(SingleInstance& instance);

  // The builders of the port records (each in a file of its own).
  AppUpdaterPorts updaterPorts();
  QuitDecision::Ports quitPorts();
  settings::AccountPaneModel::Actions accountActions();
  settings::AdvancedPaneModel::Actions advancedActions();
  settings::SettingsServices settingsServices();
  AppShell::Surfaces shellSurfaces();
  StatusBarMenuController::Sources statusMenuSources();
  StatusBarMenuController::Actions statusMenuActions();
  ProgramLauncher::Shell launcherShell();
  AppDelegate::Steps launchSteps();

  // What several ports share.
  std::vector<ShortcutBinding> bindings() const;
  void resumeStoredUploadsAndShowCards();
  // `notOpened` names the folder when the desktop showed nothing.
  void showFile(const std::filesystem::path& file, settings::FileReveal::NotOpened notOpened);
  // Toasts where the user is, for a page or a folder the desktop did not
  // open, with the way on: copying the link, the folder's path.
  void sayBrowserNotOpened(const std::string& link);
  void sayFolderNotOpened(const std::filesystem::path& folder);
  void playTour(std::function<void()> onClose = {});
  void note(std::string record, std::vector<std::string> missing);

  // The intents that several records ask for, one command each: the records
  // hand on the same command.
  struct Commands {
    std::function<void()> showLauncher;
    std::function<void()> requestQuit;
    std::function<void()> signIn;
    std::function<void()> switchAccount;
  };
  Commands commands();

  QApplication& application_;
  Platform platform_;
  // The program's one notification centre: the account, the shell, the
  // upload cards and the temporary files post and follow on it.
  NotificationCenter notifications_;
  // Made before every phase and gone after them: everything the phases
  // make may reach it.
  std::optional<ProgramAccount> account_;
  // The permission checks over the platform, made once for every reader.
  std::optional<PermissionsManager::Probes> probes_;
  // The recording's state, the live session, the sleep guards and the
  // permissions: made before the phases and dropped after them.
  std::optional<ProgramSession> session_;
  // What the screen and device recordings reach of the program's services.
  std::optional<ProgramRecordingServices> recordingServices_;
  // The one camera stream over the platform's cameras: the launcher's
  // preview, the bubble and the camera recorder share it.
  std::shared_ptr<SharedCameraCaptureSession> camera_;
  // Whether the output plays into headphones (null without a sound
  // server), and the recording choices over the program's settings.
  std::shared_ptr<const AudioOutputProbe> headphones_;
  std::shared_ptr<const RecordingPreferences> preferences_;
  std::optional<RecentRecordingsStore> recents_;
  std::vector<RecordCheck> records_;
  Later later_;
  const Commands commands_ = commands();
  std::shared_ptr<ShellServices> shellServices_;
  // The program's windows as the upload cards reach them.
  const UploadCardShell cardShell_ = std::make_shared<UploadCardShell::element_type>();
  // The upload side, with what the cards and the temporary folders follow.
  std::optional<ProgramUploads> uploads_;
  std::vector<Subscription> uploadFollows_;

  // Foundation: voice, alerts, questions, the panels' environment and toasts.
  std::optional<design::RecordingAnnouncer> announcer_;
  std::optional<QtAlertPresenter> presenter_;
  std::optional<Alert> alert_;
  std::optional<ShellConfirm> confirm_;
  std::optional<design::PanelEnvironment> panels_;
  std::optional<QtShellToasts> toasts_;

  // The recording's surfaces: HUD and launcher.
  std::optional<ProgramRecordingHUD> hud_;
  std::optional<ProgramLauncher> launcher_;

  // Updates.
  ScreenSaverIdleTime idleTime_;
  LinuxUpdaterOptions updaterOptions_;
  std::optional<AppUpdater> updater_;
  std::unique_ptr<UpdateWindow> updateWindow_;
  std::optional<ShellUpdateBridge> updateBridge_;
  std::optional<settings::ShellUpdatesService> updatesService_;
  std::optional<StartupSoundPlayer> startSound_;
  std::optional<ProgramStartServices> startServices_;

  // The recording: its bar, the recordings (which reach the bar, the HUD,
  // the launcher and the start services, and go before them) and the hot
  // keys.
  std::optional<ProgramBar> bar_;
  std::unique_ptr<ProgramRecording> recording_;
  ShortcutManager::Actions keys_;
  std::optional<ShortcutManager> shortcuts_;

  // The shell's state, links and quit decision.
  std::optional<AppStateModel> model_;
  std::optional<UrlSchemeHandler> links_;
  bool statusItemInstalled_ = false;
  std::optional<QuitDecision> quit_;

  // The tour, setup, onboarding and settings.
  std::optional<Published<settings::RecorderActivity>> tourActivity_;
  Subscription tourActivityFollow_;
  std::optional<settings::TourWindowController> tour_;
  std::optional<design::ToastCenter> settingsToasts_;
  std::optional<SetupPermissionsModel> setupPermissions_;
  settings::QtShortcutKeyTap keyTap_;
  std::optional<settings::ShortcutRecorderMonitor> shortcutRecorder_;
  settings::DesktopFileReveal reveal_{platform_.urls.get()};
  std::optional<StartAtLoginManager> startAtLogin_;
  std::optional<ProgramOnboarding> onboarding_;
  std::optional<settings::SettingsServices> settingsServices_;
  std::optional<settings::SettingsWindowController> settingsWindow_;

  // The shell, its status menu and item.
  std::optional<AppShell> shell_;
  std::optional<StatusBarMenuController> statusMenu_;
  std::optional<StatusItem> statusItem_;

  // Launch.
  std::unique_ptr<MainMenuKeys> mainMenuKeys_;
  std::optional<Task<>> screenProbe_;
  std::optional<AppDelegate> delegate_;

  // The process's signals and keys, once running.
  std::unique_ptr<QSocketNotifier> signals_;
  std::unique_ptr<QObject> quitKey_;
};

}  // namespace quendix::app
