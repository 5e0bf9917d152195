#include "Program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSessionManager>
#include <algorithm>

#include "ProgramEngine.h"
#include "ProgramSettingsActivity.h"
#include "ProgramShellWiring.h"
#include "Services/Recording/RecordingManager.h"
#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "api/AppShellServices.h"
#include "capture/audio/HeadphoneOutputProbe.h"
#include "capture/camera/DeviceCaptureDiscovery.h"
#include "capture/camera/SharedCameraCaptureSession.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "design/panels/widgets/X11Window.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "permissions/PermissionsManager.h"
#include "platform/appearance/AppearanceSource.h"
#include "platform/audio/SoundServer.h"
#include "platform/camera/linux/StandInCaptureDevices.h"
#include "platform/system_info/UrlOpener.h"
#include "recording_files/TempFileManager.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingState.h"
#include "recording_session/RecordingTimeLimitMonitor.h"
#include "settings/widgets/SettingsWindow.h"
#include "settings/widgets/TourWindow.h"
#include "shell/MainMenu.h"
#include "shell/widgets/SingleInstance.h"
#include "upload/RecordingAPIService.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {
namespace {

// SIGTERM and SIGINT reach the loop through this pipe: the handler may only
// write, the quit decision runs on the main thread.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalPipe() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = onSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Ctrl+Q in any of the program's windows asks the quit decision.
class QuitKeyFilter final : public QObject {
 public:
  explicit QuitKeyFilter(std::function<void()> quit) : quit_(std::move(quit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
        quit_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> quit_;
};

}  // namespace

void offMain(std::function<void()> body) {
  Task<>::detached([body = std::move(body)](std::stop_token) { body(); });
}

// What the HTTP layer tells the shell: the session the program itself ended,
// and a service that wants a newer program. The environment outlives the
// program, which lets go of it as it ends; both are read on the main thread.
class Program::ShellServices final : public AppShellServices,
                                     public std::enable_shared_from_this<ShellServices> {
 public:
  explicit ShellServices(Program& program) : program_(&program) {}
  void detach() { program_ = nullptr; }

  void markSessionEnded() override {
    DispatchQueue::main().async([self = shared()] {
      if (self->program_ != nullptr && self->program_->model_)
        self->program_->model_->sessionEnded.set(true);
    });
  }
  void handleServerRequiresUpdate() override {
    Logger::warning("The service asks for a newer version of the program");
    DispatchQueue::main().async([self = shared()] {
      if (self->program_ != nullptr && self->program_->updater_)
        self->program_->updater_->handleServerRequiresUpdate();
    });
  }

 private:
  std::shared_ptr<ShellServices> shared() { return shared_from_this(); }
  Program* program_;
};

Program::Program(QApplication& application, Platform platform)
    : application_(application), platform_(std::move(platform)) {
  installMachine();
  buildAccount();
  buildFoundation();
  buildRecordingSurfaces();
  buildUpdates();
  buildRecording();
  buildShellState();
  buildSettings();
  buildShell();
  buildStatusMenu();
  buildLaunchSteps();
  connectPhases();
}

// The recordings go first, while everything their calls and tasks reach is
// still there.
Program::~Program() {
  recording_.reset();
  shellServices_->detach();
}

// Made before the phases: the commands reach what they run through the
// connected phases.
Program::Commands Program::commands() {
  return {.showLauncher = [this] { later_.launcher().show(); },
          .requestQuit = [this] { later_.quit().requestQuit(); },
          .signIn = [this] { later_.shell().signIn(false); },
          .switchAccount = [this] { later_.shell().signIn(true); }};
}

void Program::note(std::string record, std::vector<std::string> missing) {
  records_.push_back({std::move(record), std::move(missing)});
}

void Program::buildAccount() {
  shellServices_ = std::make_shared<ShellServices>(*this);
  account_.emplace(ProgramAccount::Machine{.credentials = platform_.credentials,
                                           .systemInfo = platform_.systemInfo,
                                           .urls = platform_.urls,
                                           .defaults = platform_.defaults,
                                           .notifications = notifications_,
                                           .http = platform_.http,
                                           .networkPaths = platform_.networkPaths,
                                           .shell = shellServices_});
  note("APIEnvironment::Settings", account_->apiSettingsMissing());
}

void Program::buildFoundation() {
  if (platform_.sound)
    headphones_ = std::make_shared<HeadphoneOutputProbe>(platform_.sound->hardware());
  preferences_ = std::make_shared<RecordingPreferences>(platform_.defaults, headphones_,
                                                        RecordingPreferences::thisBuildInfo());
  recents_.emplace(platform_.defaults, notifications_);
  // The upload side before anything that reads it; the cards reach the
  // program's windows once those are made.
  {
    auto tempFiles = programTempFiles(platform_.processes.get());
    auto store = std::make_shared<PendingUploadStore>(PendingUploadStore::Environment{
        .files = platform_.files, .instances = platform_.instances});
    auto service = std::make_shared<RecordingAPIService>(
        account_->api(), recordingServiceNeighbours(*account_, platform_.defaults, preferences_,
                                                    platform_.notifications.get()));
    auto cards = UploadCardController::make(
        std::make_shared<const UploadJobEnvironment>(uploadJobEnvironment(
            *account_, notifications_, cardShell_, platform_.urls.get(), platform_.durations.get(),
            platform_.defaults, preferences_, session_->protection, session_->sessions, tempFiles,
            store, service)));
    uploadFollows_.push_back(notifications_.observe(
        std::string(TempFileManager::kWillTerminateNotification),
        [tempFiles](const Notification&) { tempFiles->applicationWillTerminate(); }));
    uploadFollows_.push_back(cards->observeNetwork(account_->network().isOnline()));
    uploadFollows_.push_back(cards->observeRecording(session_->sessions->live));
    uploadFollows_.push_back(cards->observeSignIn(notifications_));
    uploads_.emplace(ProgramUploads{.tempFiles = std::move(tempFiles),
                                    .store = std::move(store),
                                    .service = std::move(service),
                                    .cards = std::move(cards)});
  }
  announcer_.emplace([](const std::string& text) { Logger::info("Announcement: " + text); });
  presenter_.emplace();
  alert_.emplace(*presenter_);
  confirm_.emplace(*presenter_, *announcer_, platform_.urls.get(),
                   ShellConfirm::Actions{.switchAccount = commands_.switchAccount,
                                         .signOut = [this] { account_->auth().signOut(); }});
  // Before anything makes a window: every panel follows this contrast and
  // theme, and registers here to be left out of captures.
  panels_.emplace(platform_.appearance.get(), platform_.displayOptions.get());
  toasts_.emplace(*announcer_, platform_.displayOptions.get(), panels_->screens(),
                  panels_->captureExclusion());
}

void Program::buildRecordingSurfaces() {
  // Before the first surface takes the keyboard: it goes back at go-live.
  design::x11::followForeignFocus();
  // The stored camera preference chooses which of the cameras runs.
  camera_ = std::make_shared<SharedCameraCaptureSession>(SharedCameraCaptureSession::Environment{
      .cameras = platform_.cameras.get(), .selectedCameraSource = [preferences = preferences_] {
        return preferences->selectedCameraSource();
      }});
  hud_.emplace(*session_, platform_.defaults, preferences_, *panels_, *announcer_, platform_.capture,
               platform_.windows.get(), camera_, platform_.displayOptions.get(), notifications_,
               [this] { return bindings(); });
  note("hud::WindowTargetController::Ports", hud_->windowTargetPortsMissing());
  // Shared by the screen and the device recordings; the time limit comes
  // with the bar and the too-short notice with the cards, both made later.
  recordingServices_.emplace(*account_, *uploads_, ProgramRecordingServices::Ports{
      .timeLimit = [this]() -> RecordingTimeLimitMonitor& { return later_.bar().timeLimit(); },
      .showTooShortNotice = [this] { later_.onboarding().showTooShortNotice(); }});
  // The stand-in catalogue asks for no camera access.
  launcher_.emplace(
      platform_.capture, platform_.sound, platform_.input.get(), platform_.windows.get(),
      platform_.cameras.get(),
      DeviceCaptureDiscovery::make({platform_.usb.get(), platform_.captureDevices.get(),
                                    std::make_shared<OpenCameraAuthorization>()}),
      platform_.defaults, headphones_, *hud_, *panels_, *account_, notifications_, *uploads_,
      ProgramLauncher::Recordings{*session_, *recordingServices_,
                                  [this] { later_.bar().controller()->show(); }});
  note("launcher::LauncherController::Environment", launcher_->environmentMissing());
}

void Program::buildUpdates() {
  updaterOptions_.requestQuit = commands_.requestQuit;
  auto ports = updaterPorts();
  auto missing = ports.missing();
  // Without it a ready update waits for the next quit.
  if (!updaterOptions_.requestQuit) missing.emplace_back("options.requestQuit");
  note("AppUpdaterPorts", missing);
  updater_.emplace(std::move(ports));
  updateWindow_ =
      std::make_unique<UpdateWindow>(*updater_, platform_.appearance.get(), &platform_.defaults);
  // Made with the updater (it follows it from its creation), before the
  // settings that read it.
  updateBridge_.emplace(*updater_);
  updatesService_.emplace(*updater_, *updateBridge_);
  startSound_.emplace(platform_.defaults, StartupSoundPlayer::programSoundFile(),
                      platform_.soundClips.get());
  startSound_->preload();
  startServices_.emplace(*updater_, platform_.windows.get(), *startSound_, preferences_,
                         session_->state, uploads_->tempFiles.get());
}

void Program::buildRecording() {
  bar_.emplace(
      *session_, platform_.defaults, preferences_, *announcer_, *panels_, platform_.capture,
      uploads_->cards.get(),
      ProgramBar::Ports{.bindings = [this] { return bindings(); },
                        .hideLauncher = [this] { launcher_->hide(); },
                        .completeRecording =
                            [this] {
                              session_->run(
                                  [](RecordingManager& manager) { manager.completeRecording(); });
                            },
                        .connectNeighbours =
                            [this](auto& neighbours) {
                              hud_->connectBar(neighbours);
                              neighbours.endDeviceDiscoveryForRecording = [this] {
                                launcher_->endDeviceDiscoveryForRecording();
                              };
                            },
                        .connectOverlays =
                            [this](auto& overlays) {
                              hud_->connectOverlays(overlays);
                              overlays.permissions = recordingPermissionGate(
                                  session_->permissions, *probes_, [this] { launcher_->hide(); },
                                  [this] { later_.onboarding().setup().show(std::nullopt); });
                            }});
  note("hud::RecordingBarController::Neighbours", bar_->neighboursMissing());
  note("hud::HUDRecordingControls::Overlays", bar_->overlaysMissing());
  recording_ = std::make_unique<ProgramRecording>(
      *session_, *account_,
      RecordingManager::Neighbours{.services = &*recordingServices_,
                                   .countdown = &hud_->countdownCard(),
                                   .controls = &bar_->controls(),
                                   .start = &*startServices_},
      *hud_, *bar_->controller(),
      ProgramRecording::LauncherErrors{
          .showWorkspaceForbidden =
              [this](const std::string& message) { launcher_->showWorkspaceForbidden(message); },
          .showStartError =
              [this](const std::string& description, const std::string& details) {
                launcher_->showStartError(description, details);
              }},
      platform_.capture, platform_.sound, platform_.input.get(), camera_, platform_.defaults,
      preferences_, *uploads_);
  note("RecordingManager::Neighbours", recording_->missing());
  launcher_->connectRecordings(recording_->assembly());
  note("DeviceRecordingServices", launcher_->deviceRecordingPortsMissing());

  ShortcutManager::Actions keys;
  const auto sessions = session_->sessions;
  keys.isRecordingLifecycle = [sessions] {
    return RecordingState::lifecycle(sessions->currentPhase()) ==
           RecordingState::LifecycleState::recording;
  };
  keys.isPaused = [sessions] {
    return sessions->currentPhase() == RecordingSession::Phase::paused;
  };
  keys.isLauncherShown = [this] { return launcher_->isShown(); };
  keys.showLauncher = commands_.showLauncher;
  keys.startFromLauncher = [this] { launcher_->start(); };
  const auto call = [this](void (RecordingManager::*entry)()) {
    return [this, entry] {
      session_->run([entry](RecordingManager& manager) { (manager.*entry)(); });
    };
  };
  keys.completeRecording = call(&RecordingManager::completeRecording);
  keys.pauseRecording = call(&RecordingManager::pauseRecording);
  keys.resumeRecording = call(&RecordingManager::resumeRecording);
  hud::bindShortcutBarActions(keys, bar_->controller());
  keys.toggleSpeakerNotes = [this] { hud_->notes().toggle(); };
  keys_ = keys;
  note("ShortcutManager::Actions", keys.missing());
  shortcuts_.emplace(platform_.defaults, platform_.hotKeys, std::move(keys));
}

void Program::buildShellState() {
  auto stateServices =
      engineAppStateServices(*session_, *account_, notifications_, &*shortcuts_, *recents_,
                             uploads_->store.get(), uploads_->cards.get());
  stateServices.updateRequired = &updater_->isUpdateRequired;
  note("AppStateModel::Services", stateServices.missing());
  model_.emplace(std::move(stateServices), *announcer_);
  links_.emplace(
      engineUrlSchemeActions(*account_, *alert_, commands_.showLauncher,
                             [this](const std::string& link) { sayBrowserNotOpened(link); }));
  auto ports = quitPorts();
  note("QuitDecision::Ports", ports.missing());
  quit_.emplace(std::move(ports));
}

void Program::buildSettings() {
  // The tour, paused by a recording.
  tourActivity_.emplace(settingsActivity<settings::RecorderActivity>(model_->activity.value()));
  tourActivityFollow_ =
      model_->activity.subscribeToChanges([this](const AppStateModel::Activity& activity) {
        tourActivity_->setIfChanged(settingsActivity<settings::RecorderActivity>(activity));
      });
  tour_.emplace(settings::qtTourEnvironment(&*tourActivity_, platform_.appearance.get(),
                                            panels_->contrast(), platform_.defaults));

  // The settings window and what its panes read and call.
  settingsToasts_.emplace(*announcer_);
  setupPermissions_.emplace(SetupPermissionsModel::systemPorts(session_->permissions, *probes_),
                            platform_.defaults, *announcer_);
  shortcutRecorder_.emplace(*shortcuts_, keyTap_);
  onboarding_.emplace(ProgramOnboarding::Program{
      platform_.defaults, *model_, *recents_, *setupPermissions_, *shortcuts_, *toasts_,
      *announcer_, *panels_,
      [this](const std::string& url) {
        confirm_->openURL(url, [this, url](bool opened) {
          if (!opened) sayBrowserNotOpened(url);
        });
      },
      [this] { later_.settingsWindow().show(settings::SettingsSection::account); },
      [this](std::function<void()> onClose) { playTour(std::move(onClose)); },
      commands_.showLauncher, commands_.signIn, [this] { resumeStoredUploadsAndShowCards(); },
      [this](const std::filesystem::path& file, std::function<void(bool)> done) {
        showFile(file, [done](const std::filesystem::path&) { done(false); });
      },
      cardShell_, platform_.appearance.get(), platform_.displayOptions.get(), platform_.urls.get(),
      *account_});

  startAtLogin_.emplace(platform_.defaults, *platform_.loginItem.get());
  settingsServices_.emplace(settingsServices());
  note("settings::AccountPaneModel::Actions", settingsServices_->accountActions.missing());
  note("settings::AdvancedPaneModel::Actions", settingsServices_->advancedActions.missing());
  settingsWindow_.emplace(settings::SettingsWindowController::Dependencies{
      [this](settings::SettingsNavigation& navigation) {
        auto window = settings::makeSettingsWindow(
            navigation,
            [this](settings::SettingsSection section) {
              return settings::makeSettingsPane(section, *settingsServices_);
            },
            *settingsToasts_, platform_.appearance.get(), &platform_.defaults, panels_->contrast());
        toasts_->registerWindow(design::standardWindowWidget(*window), *settingsToasts_);
        return window;
      },
      // Showing the window raises and activates it; this desktop has no
      // activation of a whole program beyond that.
      [] {}});
}

void Program::buildShell() {
  auto surfaces = shellSurfaces();
  note("AppShell::Surfaces", surfaces.missing());
  shell_.emplace(*model_, platform_.defaults, *quit_, std::move(surfaces));
}

void Program::buildStatusMenu() {
  auto actions = statusMenuActions();
  note("StatusBarMenuController::Actions", actions.missing());
  launcher_->connect(launcherShell());
  statusMenu_.emplace(*model_, statusMenuSources(), std::move(actions));
  statusItem_.emplace(*statusMenu_);
}

void Program::buildLaunchSteps() {
  auto steps = launchSteps();
  note("AppDelegate::Steps", steps.missing());
  delegate_.emplace(platform_.defaults, std::move(steps));
}

void Program::connectPhases() {
  later_.launcher_ = &*launcher_;
  later_.shortcuts_ = &*shortcuts_;
  later_.quit_ = &*quit_;
  later_.onboarding_ = &*onboarding_;
  later_.bar_ = &*bar_;
  later_.settingsWindow_ = &*settingsWindow_;
  later_.shell_ = &*shell_;
  later_.statusItem_ = &*statusItem_;
  later_.connected_ = true;
  onboarding_->attachShell(*shell_);
  note("SignInFlow::Shell", onboarding_->signInShellMissing());
}

void Program::connectProcess(SingleInstance& instance) {
  if (!installSignalPipe()) Logger::warning("SIGTERM and SIGINT end the program at once");
  signals_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(signals_.get(), &QSocketNotifier::activated, [this] {
    char drained[16];
    while (::read(signalPipe[0], drained, sizeof drained) > 0) {
    }
    commands_.requestQuit();
  });
  quitKey_ = std::make_unique<QuitKeyFilter>(commands_.requestQuit);
  application_.installEventFilter(quitKey_.get());
  QObject::connect(&application_, &QGuiApplication::commitDataRequest,
                   [this](QSessionManager& manager) {
                     if (quit_->terminateReply() == QuitDecision::Reply::cancel) manager.cancel();
                   });

  // A later launch hands over its links; one with none is a reopen.
  instance.onURLs = [this](std::vector<std::string> forwarded) {
    if (forwarded.empty())
      shell_->reopen(bringOrdinaryWindowsForward());
    else
      links_->processURLs(forwarded);
  };
}

int Program::run(SingleInstance& instance, const std::vector<std::string>& urls) {
  connectProcess(instance);
  delegate_->didFinishLaunching();
  if (!urls.empty()) DispatchQueue::main().async([this, urls] { links_->processURLs(urls); });
  const int status = QApplication::exec();
  shellServices_->detach();
  statusItemInstalled_ = false;
  toasts_->setAnchor(nullptr);
  DispatchQueue::setMainQueueWakeHook(nullptr);
  return status;
}

std::vector<ShortcutBinding> Program::bindings() const {
  // The HUD and the bar are made before the hot keys and ask as they are
  // made: no keys until the phases are connected.
  return later_.connected() ? later_.shortcuts().bindings() : std::vector<ShortcutBinding>{};
}

void Program::resumeStoredUploadsAndShowCards() {
  const auto& controller = uploads_->cards.get();
  controller->resumeStoredUploads();
  controller->showAllCards();
}

void Program::showFile(const std::filesystem::path& file,
                       settings::FileReveal::NotOpened notOpened) {
  reveal_.reveal({file}, std::move(notOpened));
}

void Program::sayBrowserNotOpened(const std::string& link) {
  toasts_->show("Your browser didn\u2019t open",
                "Copy the link and paste it into the browser you use.", design::ToastKind::error,
                "Copy link",
                [link] { QGuiApplication::clipboard()->setText(QString::fromStdString(link)); });
}

void Program::sayFolderNotOpened(const std::filesystem::path& folder) {
  toasts_->show("No file manager opened the folder", "It\u2019s at " + folder.string(),
                design::ToastKind::error, "Copy path", [folder] {
                  QGuiApplication::clipboard()->setText(QString::fromStdString(folder.string()));
                });
}

void Program::playTour(std::function<void()> onClose) {
  tour_->show(/*autoplay=*/true, std::move(onClose));
}

}  // namespace quendix::app
