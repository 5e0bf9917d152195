// The program: one QApplication whose loop also drives the main queue, one
// instance per user, and the program object over the engine's shared
// objects.
#include <QApplication>
#include <QMetaObject>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Program.h"
#include "account/ui/linux/DBusUserNotifications.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Files.h"
#include "foundation/HeapPolicy.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "platform/appearance/linux/DesktopAppearance.h"
#include "platform/audio/linux/PulseAudioServer.h"
#include "platform/camera/linux/ReplayDeviceCaptureSessions.h"
#include "platform/camera/linux/StandInCaptureDevices.h"
#include "platform/camera/linux/UdevUsbBus.h"
#include "platform/camera/linux/V4l2CameraSystem.h"
#include "platform/camera_access/linux/V4l2CameraAccess.h"
#include "platform/credentials/linux/SecretServiceCredentialStore.h"
#include "platform/files/linux/AvFormatMediaFileDuration.h"
#include "platform/files/linux/LinuxLocalFileSystem.h"
#include "platform/files/linux/LockFileInstanceRegistry.h"
#include "platform/hotkeys/linux/XcbHotKeyCenter.h"
#include "platform/http/AddressPolicy.h"
#include "platform/http/HttpSession.h"
#include "platform/input/linux/XInputSystem.h"
#include "platform/login_item/linux/XdgAutostartLoginItem.h"
#include "platform/network_status/linux/NetlinkPathMonitor.h"
#include "platform/power/linux/LogindPowerAssertions.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/sound/linux/PulseSoundClip.h"
#include "platform/system_info/linux/PosixSystemInfo.h"
#include "platform/system_info/linux/XdgUrlOpener.h"
#include "platform/updates/linux/UpdateInstall.h"
#include "platform/windows/linux/EwmhWindowServer.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "shell/widgets/SingleInstance.h"

namespace quendix::app {
namespace {

// One queued call drains the main queue however many blocks were posted
// before it ran.
void installMainQueueWake(QApplication& application) {
  static std::atomic<bool> posted{false};
  DispatchQueue::setMainQueueWakeHook([&application] {
    if (posted.exchange(true)) return;
    QMetaObject::invokeMethod(
        &application,
        [] {
          posted = false;
          DispatchQueue::drainMainQueue();
        },
        Qt::QueuedConnection);
  });
}

int run(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quendix-recorder"));
  QApplication::setQuitOnLastWindowClosed(false);
  installMainQueueWake(application);

  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) urls.emplace_back(argv[i]);
  SingleInstance instance;
  if (instance.start(urls) == SingleInstance::Role::forwarded) return 0;

  XcbHotKeyCenter hotKeys;
  // Without a sound server the program still runs: the launcher lists no
  // microphone and recordings go without sound.
  const auto sound = PulseAudioServer::connect("Quendix Recorder");
  // Trouble watching the network goes to the log as warnings.
  const auto networkPath = [] {
    NetlinkPathMonitor::Options options;
    options.log = [](std::string_view message) { Logger::warning(message); };
    return std::make_unique<NetlinkPathMonitor>(std::move(options));
  };
  // The user's settings, the one store every part of the program reads;
  // made before the program, which reads them until it is gone.
  const auto settings = UserDefaults::persistent(UserDefaults::programFile());
  UserDefaults& defaults = *settings;
  Program program(
      application,
      {.defaults = defaults,
       .hotKeys = hotKeys,
       .capture = std::make_shared<X11ScreenCaptureProvider>(),
       .sound = sound.value,
       .input = std::make_shared<XInputSystem>(),
       .windows = std::make_shared<EwmhWindowServer>(),
       .cameraAccess = std::make_shared<V4l2CameraAccess>(),
       .cameras = std::make_shared<V4l2CameraSystem>(),
       .appearance = makeDesktopAppearance(),
       .displayOptions = makeDesktopDisplayOptions(),
       .urls = std::make_shared<XdgUrlOpener>(AddressPolicy::ofThisBuild().allowsLoopbackHttp),
       .systemInfo = std::make_shared<PosixSystemInfo>(),
       .credentials = std::make_shared<SecretServiceCredentialStore>(
           SecretServiceCredentialStore::settingsOf(defaults)),
       .networkPaths = networkPath,
       .http = &HttpSession::makeSystemSession,
       .durations = std::make_shared<AvFormatMediaFileDuration>(),
       .power = std::make_shared<LogindPowerAssertions>(),
       .processes = std::make_shared<ProcExecutableLookup>(),
       .files = std::make_shared<LinuxLocalFileSystem>(),
       .instances = LockFileInstanceRegistry::ofThisProcess(),
       .usb = std::make_shared<UdevUsbBus>(),
       .captureDevices = std::make_shared<StandInCaptureDevices>(
           ReplayDeviceCaptureSessions::configuredReplayVideo()),
       // The start sound plays on the sound server's one connection.
       .soundClips =
           [output = sound.value ? std::shared_ptr<PulseAudioConnection>(sound.value,
                                                                         &sound.value->connection())
                                 : nullptr](const std::filesystem::path& file) {
             return std::unique_ptr<SoundClip>(PulseSoundClip::load(file, output));
           },
       // The entry names the program through the install's "current" link:
       // an update removes the folder of the version that wrote it.
       .loginItem = std::make_shared<XdgAutostartLoginItem>(
           files::configHome() / "autostart",
           stableProgramPath(std::filesystem::read_symlink("/proc/self/exe"))),
       .notifications = std::make_shared<DBusUserNotifications>()});
  return program.run(instance, urls);
}

}  // namespace
}  // namespace quendix::app

int main(int argc, char** argv) {
  quendix::keepLargeBlocksOutOfThreadHeaps();
  quendix::shareThreadHeaps();
  quendix::keepPagesSmall();
  return quendix::app::run(argc, argv);
}
