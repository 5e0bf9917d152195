#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Published.h"
#include "foundation/Required.h"
#include "shell/ShortcutBinding.h"

namespace quendix {
class StatusItem;
class StatusBarMenuController;
class ScreenCaptureProvider;
class SoundServer;
class InputSystem;
class NotificationCenter;
class WindowServer;
class AudioOutputProbe;
class CameraSystem;
class DeviceCaptureDiscovery;
class RecordingServices;
class SetupPermissionsModel;
class UserDefaults;
}  // namespace quendix

namespace quendix::design {
class PanelEnvironment;
}  // namespace quendix::design

namespace quendix::launcher {
class ScreenSource;
class WindowListSource;
}  // namespace quendix::launcher

namespace quendix::app {

class ProgramAccount;
class ProgramRecordingHUD;
class ProgramSession;
class RecordingAssembly;
struct ProgramUploads;

// The program's launcher: the launcher panel and its controller over the
// screens and windows the screen capture lists, the session's input tap,
// the program's neighbours and a start handed to the recording manager. It
// stands behind the launcher operations the shell calls (show, hide, shown,
// start).
//
// Main thread only; made after the QApplication, kept until the loop ends.
class ProgramLauncher {
 public:
  // `capture` answers the launcher's capture lookups and its starts.
  // `hud` holds the countdown card, the area selector, the window highlight
  // and the camera bubble the launcher drives; it is told of the launcher.
  // `sound` is null without a sound server: the launcher then lists and
  // meters no microphones. `input` sees the clicks and keys outside the
  // open launcher; `windows` brings a listed window forward; `cameras` are
  // the cameras the launcher lists; `discovery` finds the iPhones and
  // iPads it lists. `defaults` are the program's settings; `headphones`
  // tells whether the output plays into headphones (null without a sound
  // server). The launcher's panel is one of `panels`. `account` is the program's sign-in, workspaces and online
  // flag; `notifications` carries the launcher's posts. Both outlive it.
  // `uploads` are the program's upload side (the strip's jobs, the device
  // recordings' folders and service); `recordings` is what its starts and
  // its device recordings reach.
  struct Recordings {
    // The permissions, the live session and the manager the starts go to.
    ProgramSession& session;
    // The program's recording services, which device recordings share.
    RecordingServices& services;
    // The recording bar, made after the launcher: a device recording has
    // no screen side to show it.
    Required<std::function<void()>> showRecordingBar;
  };
  ProgramLauncher(std::shared_ptr<ScreenCaptureProvider> capture,
                  std::shared_ptr<SoundServer> sound, std::shared_ptr<InputSystem> input,
                  std::shared_ptr<WindowServer> windows, std::shared_ptr<CameraSystem> cameras,
                  std::shared_ptr<DeviceCaptureDiscovery> discovery, UserDefaults& defaults,
                  std::shared_ptr<const AudioOutputProbe> headphones, ProgramRecordingHUD& hud,
                  design::PanelEnvironment& panels, ProgramAccount& account,
                  NotificationCenter& notifications, const ProgramUploads& uploads,
                  Recordings recordings);
  ~ProgramLauncher();
  ProgramLauncher(const ProgramLauncher&) = delete;
  ProgramLauncher& operator=(const ProgramLauncher&) = delete;

  // The status item the panel hangs under (its window is not another
  // program's for the launcher) and the status menu behind the launcher's
  // overflow button; once, after the item is installed.
  void attach(StatusItem& item, StatusBarMenuController& menu);

  // What the launcher reaches of the program's shell, made after it. Every
  // member is required; the references outlive the launcher.
  struct Shell {
    // The launcher's Settings button: the program's settings window.
    Required<std::function<void()>> openSettings;
    // The sign-in prompt: the setup window, or the sign-in window once set up.
    Required<std::function<void()>> showSetupOrSignIn;
    // The setup window at its first unfinished step.
    Required<std::function<void()>> showSetupAtPendingAnchor;
    // Help: this build has no help site, so it plays the tour.
    Required<std::function<void()>> playTour;
    // The hot keys, for the footer's open-launcher hint.
    Required<std::function<std::vector<ShortcutBinding>()>> bindings;
    // The signed-in user's recording agreement, as the state model follows it.
    Published<bool>& hasAgreedToRecording;
    // The setup steps' permission rows.
    SetupPermissionsModel& setupPermissions;
    // The updater's gate: whether an update is required, and whether a
    // recording may start (false also shows the update).
    Published<bool>& updateRequired;
    Required<std::function<bool()>> allowsRecording;
  };
  // Once, after the shell exists and before the launcher first shows.
  void connect(Shell shell);

  // The recordings' shared tracks, for the device recordings started here;
  // once, when they are made.
  void connectRecordings(RecordingAssembly& recordings);
  // The displays and windows the launcher lists, as it reads them.
  launcher::ScreenSource& screens() const;
  launcher::WindowListSource& windows() const;
  // The launcher controller's environment members left unset.
  const std::vector<std::string>& environmentMissing() const;
  // What the device recordings started here were not given.
  std::vector<std::string> deviceRecordingPortsMissing() const;
  // The bar's tear-down: a device recording no longer keeps the device
  // discovery running.
  void endDeviceDiscoveryForRecording();

  // Reads the microphones and cameras in the background, once at launch, so
  // the launcher opens with them.
  void loadDevices();

  void show();
  void hide();
  bool isShown() const;
  // The panel's frame while it is on screen, for what must not cover it.
  std::optional<BottomLeftOriginRect> shownFrame() const;
  // Calls `changed` after the panel shows, hides, moves or changes size.
  void followFrame(std::function<void()> changed);
  // The open-launcher key in an open launcher: its Start.
  void start();
  // A failed start: on the countdown card (Try again, Copy details) or as
  // the launcher's banner.
  void showStartError(const std::string& message, const std::string& details);
  // The service refused a recording in this workspace.
  void showWorkspaceForbidden(const std::string& message);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quendix::app
