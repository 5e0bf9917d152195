#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "capture/camera/DeviceModel.h"
#include "foundation/Clock.h"
#include "foundation/Subscription.h"
#include "foundation/UserDefaults.h"
#include "launcher/LauncherModel.h"
#include "launcher/LauncherPorts.h"
#include "launcher/LauncherScreens.h"
#include "launcher/OnScreenWindows.h"

namespace quendix::launcher {

// What a Start records.
struct DisplayStartTarget {
  std::uint32_t displayID = 0;
  bool operator==(const DisplayStartTarget&) const = default;
};
struct WindowStartTarget {
  OnScreenWindow window;
  // The window's frame, window-server coordinates.
  Rect frame;
  bool operator==(const WindowStartTarget&) const = default;
};
struct AreaStartTarget {
  BottomLeftOriginRect rect;
  std::uint32_t displayID = 0;
  bool operator==(const AreaStartTarget&) const = default;
};
using LauncherStartTarget =
    std::variant<DisplayStartTarget, WindowStartTarget, AreaStartTarget, DeviceRecordingTarget>;

// A width or height made even for the encoder: 1441.5 and 1441 give 1440.
double evenLength(double value);
// The screen a window-server rectangle mostly lies on: the one holding its
// centre, else the one overlapping it most (the earlier of equals), so the
// first screen when nothing overlaps; nothing without screens.
std::optional<LauncherScreen> screenForFrame(const std::vector<LauncherScreen>& screens,
                                             const Rect& frame);

// Runs the launcher: the panel under the tray icon, the model's actions,
// gate and banners, sources and devices, remembered choices, and Start.
//
// Threads: main thread only. Work it hands elsewhere (window listing, free
// space) comes back through the main queue and is dropped once the
// controller is gone. Callbacks it installs hold it weakly.
class LauncherController : public std::enable_shared_from_this<LauncherController> {
 public:
  struct Environment {
    UserDefaults* defaults = nullptr;
    ScreenSource* screens = nullptr;
    std::shared_ptr<WindowListSource> windows;
    LauncherPanelHost* panel = nullptr;
    LauncherServices* services = nullptr;
    RecordingStarter* recorder = nullptr;
    // The presses and keys watched while open; none: not watched.
    LauncherEventMonitors* monitors = nullptr;
    // Runs a block off the main thread (window listings, the free-space
    // query); default: the launcher's own serial queue.
    std::function<void(std::function<void()>)> background;
    // Free bytes for recordings; default: `freeDiskSpace`.
    std::function<std::optional<std::int64_t>()> freeSpace;
    // Our own process, left out of captures.
    pid_t ownPID = 0;
    std::string version;
    std::string buildNumber;

    // The program's required members left unset: the precondition's and
    // the monitors (`background` and `freeSpace` have defaults).
    std::vector<std::string> missing() const;
  };

  // Makes the controller and fills the model's actions.
  // Precondition: defaults, screens, panel, services and recorder are set and
  // outlive the controller.
  static std::shared_ptr<LauncherController> make(Environment environment);
  ~LauncherController();
  LauncherController(const LauncherController&) = delete;
  LauncherController& operator=(const LauncherController&) = delete;

  LauncherModel& model() { return model_; }
  bool isShown() const { return isShown_; }

  // Opens (or re-fronts and re-places) the launcher. `anchor`: the tray
  // icon's rectangle, screen coordinates.
  void show(std::optional<BottomLeftOriginRect> anchor, bool keepsChosenWindow);
  // `keepingCamera`: a screen recording is about to start with the camera.
  void hide(bool keepingCamera);

  // The open-launcher hot key: opens a closed launcher, presses Start in an
  // open one.
  void openOrStart();

  // Start.
  void start();
  void startRecording(const LauncherStartTarget& target);
  void showStartError(const std::string& message, const std::string& details);
  void retryLastStart();
  void copyStartErrorDetails(const std::string& details);
  void showWorkspaceForbidden(const std::optional<std::string>& message);
  const std::optional<LauncherStartTarget>& lastStartTarget() const { return lastStartTarget_; }
  bool isStartingDeviceRecording() const { return isStartingDeviceRecording_; }

  // Windows and the picker.
  void chooseWindow(std::uint32_t id);
  void openPicker();
  void closePicker();
  void loadWindows();
  const std::vector<OnScreenWindow>& windowCache() const { return windowCache_; }
  std::optional<std::uint32_t> chosenWindowID() const { return chosenWindowID_; }

  void refreshSources();
  void bannerAction(const std::string& id);
  void applyGate();
  void applyState();
  void storeFreeBytes(std::optional<std::int64_t> bytes);

  // Input from the platform while open.
  // A press in another program.
  void handleOutsideClick();
  // A press in one of our windows.
  using ClickedWindow = LauncherClickedWindow;
  void handleLocalClick(const std::optional<ClickedWindow>& window);
  using Key = LauncherKey;
  // Whether the key was used (the arrow keys of the picker).
  bool handleKeyDown(Key key);
  void moveWindowHighlight(int step);

  // Changes of the outside world.
  void permissionsChanged();
  void setupStatusesChanged();
  void updaterChanged();
  void networkChanged();
  void uploadsChanged();
  void authStateChanged();
  void screensChanged();
  void deviceDiscoveryChanged();
  void workspaceTargetChanged();

 private:
  explicit LauncherController(Environment environment);
  void setUp();
  std::weak_ptr<LauncherController> weak() { return weak_from_this(); }
  // Runs `body` on the next main-queue turn if the controller still lives.
  void nextTurn(std::function<void(LauncherController&)> body);

  void installEventMonitors();
  void place(std::optional<BottomLeftOriginRect> anchor);
  void refitPanel();
  void captureModeChanged(CaptureMode mode);
  void updateLivePreviews();
  void measureFreeSpace();
  void updateDeviceDiscovery();
  void requestDeviceAccess(bool camera);

  // Start flow.
  bool passesStartGate();
  void runWindowStart(OnScreenWindow window);
  void startScreenTarget(const LauncherStartTarget& target);
  void startDeviceTarget(const DeviceRecordingTarget& target);
  void finishDeviceStart();
  void countDown(int seconds, const std::string& name, std::function<void(bool)> done);

  // Sources.
  void refreshDisplays();
  void refreshArea();
  void applyWindows(std::uint64_t generation, std::vector<OnScreenWindow> windows);
  void refreshPicker();
  void refreshPickerAccess();
  void setWindowCard(const OnScreenWindow& window, bool isChosen, const std::string& caption);
  void windowTargetChanged(const OnScreenWindow& window);
  void refreshDeviceRows();
  std::optional<DeviceCaptureDevice> selectedCaptureDevice();
  void applyDevices(const RecordingDevicesSnapshot& snapshot, bool announce);
  void loadFreshDevices();
  void refreshDeviceAccess();
  void refreshAppSoundCaption(bool microphoneOn);
  void refreshCameraSession();
  void selectedDisplayChanged(const std::string& id);
  void selectedDeviceChanged(const std::string& id);
  void selectedMicrophoneChanged(const std::string& id);
  void selectedCameraChanged(const std::string& id);
  void systemAudioChanged(bool on);

  // Workspace.
  void refreshWorkspace();
  std::vector<MenuEntry> workspaceMenu();

  std::vector<LauncherBannerModel> orderedExternalBanners() const;

  Environment env_;
  LauncherModel model_;
  bool isShown_ = false;
  std::vector<Subscription> subscriptions_;
  std::map<std::string, LauncherBannerModel> externalBanners_;
  std::vector<std::string> externalOrder_;
  std::optional<std::string> forbiddenWorkspaceID_;
  bool isApplyingState_ = false;
  // Bumped by every camera refresh and hide: a delayed refresh of an older
  // number does nothing.
  std::uint64_t cameraSessionWork_ = 0;
  std::vector<OnScreenWindow> windowCache_;
  std::optional<std::uint32_t> chosenWindowID_;
  // Window listings are numbered; only a newer one than the last applied is
  // applied, and only the newest requested ends the loading state.
  std::uint64_t requestedListing_ = 0;
  std::uint64_t appliedListing_ = 0;
  bool observesSetup_ = false;
  std::optional<std::int64_t> freeBytes_;
  bool isMeasuringFreeSpace_ = false;
  std::optional<LauncherStartTarget> lastStartTarget_;
  bool isStartingDeviceRecording_ = false;
};

}  // namespace quendix::launcher
