// The program object made as the program makes it, over a fake hot-key
// centre, screen capture, sound server, input system, window server,
// cameras, appearance, display options, desktop opener, system information,
// credential store, network path, HTTP sessions, video measure, power
// service, process lookup, file system, instance registry, USB bus, capture
// devices, sound clips, login item and notifications and in-memory
// defaults, and never launched: every port record its builders make has
// each required port wired, and the recording, the launcher's lists, the
// camera preview, the permission checks, the panels, the account and the
// service's calls are built over the machine it was given; going, it lets go
// of that machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Program.h"
#include "account/AuthService.h"
#include "account/KeychainService.h"
#include "account/NetworkStatus.h"
#include "account/UserAPIService.h"
#include "account/ui/WorkspaceAlerts.h"
#include "design/HUDPalette.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Surface.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Files.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "launcher/LauncherScreens.h"
#include "launcher/OnScreenWindows.h"
#include "permissions/PermissionsManager.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/audio/fake/FakeSoundServer.h"
#include "platform/camera/fake/FakeCameraSystem.h"
#include "platform/camera/fake/FakeExternalCaptureDevices.h"
#include "platform/camera/fake/FakeUsbBus.h"
#include "platform/camera_access/fake/FakeCameraAccess.h"
#include "platform/credentials/fake/InMemoryCredentialStore.h"
#include "platform/files/fake/FakeInstanceRegistry.h"
#include "platform/files/fake/FakeLocalFileSystem.h"
#include "platform/files/fake/FakeMediaFileDuration.h"
#include "platform/hotkeys/fake/FakeHotKeyCenter.h"
#include "platform/http/fake/FakeHttpSession.h"
#include "platform/input/fake/FakeInputSystem.h"
#include "platform/login_item/fake/FakeLoginItem.h"
#include "platform/network_status/fake/FakeNetworkPathMonitor.h"
#include "platform/power/fake/FakePowerAssertions.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "platform/sound/fake/FakeSoundClip.h"
#include "platform/system_info/fake/FakeSystemInfo.h"
#include "platform/system_info/fake/RecordingUrlOpener.h"
#include "platform/windows/fake/FakeWindowServer.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/SystemProtectionManager.h"
#include "shell/ShortcutAction.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"
#include "upload/RecordingAPIService.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A desktop whose notifications go nowhere.
class SilentNotifications final : public UserNotifications {
 public:
  void requestAuthorization(
      std::function<void(bool, const std::optional<std::string>&)> done) override {
    done(false, std::nullopt);
  }
  void add(const std::string&, const std::string&, const std::string&,
           std::function<void(const std::optional<std::string>&)> done) override {
    done(std::nullopt);
  }
};

// A machine where this process is 4242, and nothing else runs.
class FakeProcesses final : public ProcessExecutableLookup {
 public:
  std::optional<std::filesystem::path> executableOf(std::int32_t) const override {
    return std::nullopt;
  }
  std::int32_t currentProcessId() const override { return 4242; }
};

// The fake machine the program is made over, and the home folder its
// stores write under.
class ProgramBuildersTest : public ::testing::Test {
 protected:
  Program::Platform platform() {
    return Program::Platform{
        .defaults = *defaults,
        .hotKeys = hotKeys,
        .capture = capture,
        .sound = sound,
        .input = input,
        .windows = windows,
        .cameraAccess = cameraAccess,
        .cameras = cameras,
        .appearance = appearance,
        .displayOptions = displayOptions,
        .urls = urls,
        .systemInfo = systemInfo,
        .credentials = credentials,
        .networkPaths =
            [this] {
              auto path = std::make_unique<FakeNetworkPathMonitor>();
              paths.push_back(path.get());
              return path;
            },
        .http = [this](HttpSessionConfiguration configuration,
                       HttpRequestAdapter adapter) -> std::unique_ptr<HttpSession> {
          auto session =
              std::make_unique<FakeHttpSession>(std::move(configuration), std::move(adapter));
          session->setResponder([](const HttpRequest&) {
            return FakeHttpSession::Reply::status(200, R"({"success":true})");
          });
          std::lock_guard lock(sessionsLock);
          sessions.push_back(session.get());
          return session;
        },
        .durations = durations,
        .power = power,
        .processes = std::make_shared<FakeProcesses>(),
        .files = fileSystem,
        .instances = instances,
        .usb = std::make_shared<FakeUsbBus>(),
        .captureDevices = std::make_shared<FakeExternalCaptureDevices>(),
        .soundClips =
            [](const std::filesystem::path&) { return std::make_unique<FakeSoundClip>(0.2); },
        .loginItem = std::make_shared<FakeLoginItem>(),
        .notifications = std::make_shared<SilentNotifications>()};
  }

  test::ScratchFolder home;
  test::ScopedEnv homeEnv{"HOME", home.path().string()};
  test::ScopedEnv data{"XDG_DATA_HOME", (home / "data").string()};
  test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
  test::ScopedEnv cache{"XDG_CACHE_HOME", (home / "cache").string()};
  test::ScopedEnv state{"XDG_STATE_HOME", (home / "state").string()};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  FakeHotKeyCenter hotKeys;
  const std::shared_ptr<FakeScreenCaptureProvider> capture =
      std::make_shared<FakeScreenCaptureProvider>();
  const std::shared_ptr<FakeSoundServer> sound = std::make_shared<FakeSoundServer>();
  const std::shared_ptr<FakeInputSystem> input = std::make_shared<FakeInputSystem>();
  const std::shared_ptr<FakeWindowServer> windows = std::make_shared<FakeWindowServer>();
  const std::shared_ptr<FakeCameraAccess> cameraAccess = std::make_shared<FakeCameraAccess>();
  const std::shared_ptr<FakeCameraSystem> cameras = std::make_shared<FakeCameraSystem>();
  const std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  const std::shared_ptr<FakeDisplayOptions> displayOptions = std::make_shared<FakeDisplayOptions>();
  const std::shared_ptr<RecordingUrlOpener> urls = std::make_shared<RecordingUrlOpener>();
  const std::shared_ptr<FakeSystemInfo> systemInfo =
      std::make_shared<FakeSystemInfo>("Ada", std::nullopt);
  const std::shared_ptr<InMemoryCredentialStore> credentials =
      std::make_shared<InMemoryCredentialStore>();
  std::vector<FakeNetworkPathMonitor*> paths;
  const std::shared_ptr<FakeMediaFileDuration> durations =
      std::make_shared<FakeMediaFileDuration>();
  const std::shared_ptr<FakePowerAssertions> power = std::make_shared<FakePowerAssertions>();
  const std::shared_ptr<FakeLocalFileSystem> fileSystem = std::make_shared<FakeLocalFileSystem>();
  const std::shared_ptr<FakeInstanceRegistry> instances = std::make_shared<FakeInstanceRegistry>();
  // Every session answers each request with a success at once.
  std::mutex sessionsLock;
  std::vector<FakeHttpSession*> sessions;
};

TEST_F(ProgramBuildersTest, EveryPortRecordTheProgramBuildsIsWired) {
  std::optional<Program> program(std::in_place, *qApp, platform());

  // The recording's system audio is a stream on the given server, and the
  // launcher lists and meters its microphones.
  EXPECT_EQ(sound->systemAudioCapturesMade(), 1);
  EXPECT_GE(sound->hardwareTaken(), 2);
  EXPECT_GE(sound->levelMetersTaken(), 1);

  // The input monitoring check asks the given input system for a tap, the
  // window-control check the given window server.
  auto& permissions = program->session().permissions;
  for (const bool available : {false, true}) {
    input->setTapsAvailable(available);
    windows->setCanControlWindows(available);
    permissions.checkInputMonitoringPermission();
    permissions.checkAccessibilityPermission();
    DispatchQueue::drainMainQueue();
    EXPECT_EQ(permissions.isInputMonitoringPermissionGranted.value(), available);
    EXPECT_EQ(permissions.isAccessibilityPermissionGranted.value(), available);
  }
  // The camera check asks the given cameras.
  cameraAccess->connected = true;
  permissions.checkCameraPermission();
  DispatchQueue::drainMainQueue();
  EXPECT_TRUE(permissions.isCameraPermissionGranted.value());

  // The launcher offers the displays and windows the given capture lists.
  auto display = std::make_shared<CaptureDisplay>();
  display->displayID = 7;
  display->name = "Studio display";
  display->frame = display->visibleFrame = Rect{0, 0, 1280, 800};
  display->isPrimary = true;
  auto window = std::make_shared<CaptureWindow>();
  window->windowID = 4242;
  window->title = "Quarterly report";
  window->frame = Rect{100, 100, 640, 480};
  window->decoratedFrame = window->frame;
  window->isOnScreen = true;
  // A process that runs and is not this one: its window is offered.
  window->owningApplication = std::make_shared<CaptureApplication>(
      CaptureApplication{"org.example.Report", "report", ::getppid()});
  capture->setContent(
      {.displays = {display}, .windows = {window}, .applications = {window->owningApplication}});
  const auto screens = program->launcher().screens().screens();
  const auto offered = launcher::listOnScreenWindows(program->launcher().windows());
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens.front().displayID, 7u);
  EXPECT_EQ(screens.front().name, "Studio display");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered.front().id, 4242u);
  EXPECT_EQ(offered.front().title, "Quarterly report");
  EXPECT_EQ(offered.front().appName, "org.example.Report");

  // The launcher, opened with the camera on, previews the chosen camera of
  // the given cameras through the camera session the recording shares.
  cameras->addCamera({"cam-1", "Desk Camera"});
  defaults->set(std::string(RecordingPreferences::kCameraSourceKey),
                DefaultsValue(std::string("cam-1")));
  hotKeys.deliver(hotKeyID(ShortcutAction::openLauncher));
  EXPECT_TRUE(test::waitUntil([&] {
    DispatchQueue::drainMainQueue();
    return cameras->runningStreams("cam-1") == 1;
  })) << "the launcher's preview did not open the given camera";
  EXPECT_EQ(cameras->opens("cam-1"), 1);
  // The panels the program shares among its surfaces (cards, notes, bubble)
  // take their colours from the given scheme and contrast, and a panel
  // left out of captures is registered with the program's own exclusion.
  {
    appearance->setColorScheme(ColorScheme::dark);
    DispatchQueue::drainMainQueue();
    const auto panel =
        design::makeHUDPanel(design::DSHUDPanel::options(design::DSHUDPanel::Kind::uploadNotice),
                             nullptr, program->panels());
    EXPECT_EQ(design::qtWindow(*panel).surface()->hudPalette(), design::HUDPalette::dark());
    displayOptions->setIncreaseContrast(true);
    DispatchQueue::drainMainQueue();
    EXPECT_EQ(design::qtWindow(*panel).surface()->hudPalette(),
              design::HUDPalette::darkIncreasedContrast());
    EXPECT_TRUE(program->panels().captureExclusion().contains(
        static_cast<std::uint32_t>(design::qtWindow(*panel).widget()->winId())));
  }

  // The engine's users of the rest of the machine reach what the program
  // was given.
  auto& account = program->account();
  const struct {
    const char* user;
    std::function<bool()> reachesTheGivenMachine;
  } users[] = {
      {"the keychain keeps the credentials in the given store",
       [&] {
         account.keychain().saveString("token", KeychainService::kAccessTokenKey);
         return credentials
             ->peek({std::string(KeychainService::kDefaultServiceName),
                     KeychainService::kAccessTokenKey})
             .has_value();
       }},
      {"the browser's sign-in names the given user and opens with the given opener",
       [&] {
         account.auth().initiateSignIn([](const std::string&) {});
         const auto opened = urls->opened();
         return opened.size() == 1 && opened[0].find("device_name=Ada") != std::string::npos;
       }},
      {"the service's calls go out on the given HTTP sessions",
       [&] {
         const auto done = std::make_shared<std::atomic<bool>>(false);
         std::thread call([done, service = program->uploads().service.get()] {
           try {
             service->cancel("team-7", "rec-1");
           } catch (const std::exception&) {
             // Only where the request went matters here.
           }
           *done = true;
         });
         const bool returned = test::waitUntil([&] {
           DispatchQueue::drainMainQueue();
           return done->load();
         });
         if (returned) {
           call.join();
         } else {
           call.detach();
         }
         std::lock_guard lock(sessionsLock);
         for (auto* session : sessions)
           for (const auto& request : session->sentRequests())
             if (request.url.find("/recording/v2/rec-1/cancel") != std::string::npos)
               return returned;
         return false;
       }},
      {"the account's calls go out on the given HTTP sessions, the environment's own among them",
       [&] {
         account.keychain().saveString("user-7", KeychainService::kUserIdKey);
         bool answered = false;
         account.users().getCurrentUserTeam([&](APIResult<CurrentUserTeam>) { answered = true; });
         if (!test::waitUntil([&] {
               DispatchQueue::drainMainQueue();
               return answered;
             }))
           return false;
         const HttpSession* environmentSession = &account.api()->defaultSession();
         std::lock_guard lock(sessionsLock);
         bool sent = false, given = false;
         for (auto* session : sessions) {
           given = given || session == environmentSession;
           for (const auto& request : session->sentRequests())
             sent = sent || request.url.find("/app/user/user-7/current_team") != std::string::npos;
         }
         return sent && given;
       }},
      {"the online flag and the HTTP sessions each watch a given network path",
       [&] {
         if (paths.size() != 2) return false;
         for (auto* path : paths) path->report(NetworkPathStatus::unsatisfied);
         return test::waitUntil([&] {
           DispatchQueue::drainMainQueue();
           return !account.network().isOnline().value();
         });
       }},
      {"the uploads keep the machine awake with the given power service",
       [&] {
         auto& protection = *program->session().protection;
         protection.beginUploadActivity();
         const bool held = power->held().size() == 1;
         protection.endUploadActivity();
         return held && power->held().empty();
       }},
      {"a recording's marker names this process as the given lookup knows it",
       [&] {
         auto& tempFiles = *program->uploads().tempFiles.get();
         tempFiles.writeSessionMarker(
             RecordingSessionMarker::make("rec-1", "team-7", std::nullopt, std::nullopt));
         const auto marker = RecordingSessionMarker::decode(files::readFile(
             tempFiles.recordingDirectory("rec-1") / TempFileManager::kMarkerFileName));
         return marker && marker->processId == 4242;
       }},
      {"the quit notice sweeps the program's temporary folders",
       [&] {
         auto& tempFiles = *program->uploads().tempFiles.get();
         const auto unmarked = tempFiles.recordingDirectory("rec-unmarked");
         std::filesystem::create_directories(unmarked);
         program->notifications().post(
             std::string(TempFileManager::kWillTerminateNotification));
         tempFiles.waitForPendingWork();
         return !std::filesystem::exists(unmarked);
       }},
      {"the launch purge dates leftovers and stands back for other copies as given",
       [&] {
         auto& store = *program->uploads().store.get();
         const auto leftover = *store.rootDirectory() / "leftover";
         std::filesystem::create_directories(leftover);
         fileSystem->setCreationDate(leftover,
                                     std::chrono::system_clock::now() - std::chrono::hours(2));
         instances->setAnotherInstanceRunning(true);
         store.purgeExpired();
         const bool leftToTheOther = std::filesystem::exists(leftover);
         instances->setAnotherInstanceRunning(false);
         store.purgeExpired();
         return leftToTheOther && !std::filesystem::exists(leftover);
       }},
  };
  for (const auto& user : users) EXPECT_TRUE(user.reachesTheGivenMachine()) << user.user;

  std::vector<std::string> records;
  for (const auto& check : program->portRecords()) {
    records.push_back(check.record);
    EXPECT_THAT(check.missing, IsEmpty())
        << check.record << " leaves unset: " << joined(check.missing);
  }
  EXPECT_THAT(
      records,
      UnorderedElementsAre(
          "AppShell::Surfaces", "StatusBarMenuController::Actions", "AppDelegate::Steps",
          "DeviceRecordingServices", "ShortcutManager::Actions", "QuitDecision::Ports",
          "RecordingManager::Neighbours", "AppUpdaterPorts", "settings::AccountPaneModel::Actions",
          "settings::AdvancedPaneModel::Actions", "hud::RecordingBarController::Neighbours",
          "hud::HUDRecordingControls::Overlays", "hud::WindowTargetController::Ports",
          "SignInFlow::Shell", "AppStateModel::Services",
          "launcher::LauncherController::Environment", "APIEnvironment::Settings"));

  // The program drops what it made, the recordings, the launcher and the
  // permission checks among them, and with them all they held of the
  // machine; what they left on the main queue finds them gone.
  program.reset();
  DispatchQueue::drainMainQueue();
  EXPECT_EQ(cameras->runningStreams("cam-1"), 0) << "the launcher's camera preview outlives it";
  const struct {
    const char* part;
    long holders;
  } given[] = {
      {"the screen capture", capture.use_count()},
      {"the sound server", sound.use_count()},
      {"the input", input.use_count()},
      {"the cameras", cameras.use_count()},
      {"the video measure of the upload cards", durations.use_count()},
  };
  for (const auto& part : given)
    EXPECT_EQ(part.holders, 1) << part.part << " is still held after the program went";
}

// Nothing the program makes is installed for the process or outlives it: a
// second program, made after the first went, builds and wires all the first
// did and lets go of the machine as it.
TEST_F(ProgramBuildersTest, ASecondProgramBuildsAsTheFirstAfterItWent) {
  std::vector<std::string> firstRecords;
  for (const int round : {1, 2}) {
    SCOPED_TRACE(round == 1 ? "the first program" : "the second program");
    std::optional<Program> program(std::in_place, *qApp, platform());
    EXPECT_EQ(sound->systemAudioCapturesMade(), round);
    std::vector<std::string> records;
    for (const auto& check : program->portRecords()) {
      records.push_back(check.record);
      EXPECT_THAT(check.missing, IsEmpty())
          << check.record << " leaves unset: " << joined(check.missing);
    }
    if (round == 1) firstRecords = records;
    EXPECT_EQ(records, firstRecords);

    const std::string token = "token-" + std::to_string(round);
    program->account().keychain().saveString(token, KeychainService::kAccessTokenKey);
    const auto saved = credentials->peek(
        {std::string(KeychainService::kDefaultServiceName), KeychainService::kAccessTokenKey});
    EXPECT_TRUE(saved && std::string(saved->begin(), saved->end()) == token);
    auto& tempFiles = *program->uploads().tempFiles.get();
    tempFiles.writeSessionMarker(
        RecordingSessionMarker::make("rec-1", "team-7", std::nullopt, std::nullopt));
    const auto marker = RecordingSessionMarker::decode(
        files::readFile(tempFiles.recordingDirectory("rec-1") / TempFileManager::kMarkerFileName));
    EXPECT_TRUE(marker && marker->processId == 4242);

    program.reset();
    DispatchQueue::drainMainQueue();
    EXPECT_EQ(capture.use_count(), 1);
    EXPECT_EQ(sound.use_count(), 1);
    EXPECT_EQ(durations.use_count(), 1);
  }
}

}  // namespace
}  // namespace quendix::app
