#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera/DeviceModel.h"
#include "foundation/Clock.h"
#include "foundation/Geometry.h"
#include "launcher/LauncherModel.h"
#include "launcher/OnScreenWindows.h"

namespace quendix::launcher {

// The launcher's floating panel as the controller drives it; the program's
// backend is a HUD panel hosting the launcher view. Main thread.
class LauncherPanelHost {
 public:
  virtual ~LauncherPanelHost() = default;
  // Fits the panel to its content, keeping its top edge.
  virtual void fitKeepingTop() = 0;
  virtual BottomLeftOriginRect frame() const = 0;
  virtual void setFrame(const BottomLeftOriginRect& frame) = 0;
  virtual bool isVisible() const = 0;
  virtual bool isKey() const = 0;
  virtual void makeKeyAndOrderFront() = 0;
  // Fades in, taking the keyboard, sliding down by `slideOffset` points.
  virtual void present(double slideOffset) = 0;
  // Fades out; orders out at the end only while `stillHidden()` holds.
  virtual void dismiss(std::function<bool()> stillHidden) = 0;
  // Called when the content's size changes.
  virtual void setContentSizeChanged(std::function<void()> handler) = 0;
};

// The window a press in one of our own windows landed in.
struct LauncherClickedWindow {
  bool isLauncherPanel = false;
  int level = 0;
  std::string className;
  // The window highlight's label or scrims.
  bool isWindowHighlight = false;
};
enum class LauncherKey { up, down, other };

// What the controller hears while the launcher is open.
struct LauncherEventHandlers {
  // A press in another program.
  std::function<void()> outsideClick;
  // A press in one of our windows (nothing: no window under it).
  std::function<void(const std::optional<LauncherClickedWindow>&)> localClick;
  // A key pressed in our windows; answers whether it was used.
  std::function<bool(LauncherKey)> keyDown;
};

// The presses and keys the launcher watches while open: installed by every
// showing, removed by the hide. Main thread.
class LauncherEventMonitors {
 public:
  virtual ~LauncherEventMonitors() = default;
  virtual void install(LauncherEventHandlers handlers) = 0;
  virtual void remove() = 0;
};

enum class PrivacyPane { screenRecording, microphone, camera, accessibility, inputMonitoring };

enum class SetupStatus { checking, allowed, notAllowed, turnedOff, needsRestart };

enum class RecordingLifecycle { idle, preparing, countdown, recording, completing };

// One upload as the strip shows it.
struct UploadStripJob {
  std::string shortName;
  double progress = 0;
  bool isRunning = false;
};

struct RecordingDevice {
  std::string id;
  std::string name;
};
struct RecordingDevicesSnapshot {
  std::vector<RecordingDevice> microphones;
  std::optional<RecordingDevice> defaultMicrophone;
  std::vector<RecordingDevice> cameras;
};

// The workspace store as the launcher's header and menu read it.
struct WorkspaceTarget {
  std::string teamID;
  std::optional<std::string> teamName;
  std::optional<std::string> projectName;
};
struct WorkspaceChoice {
  std::string id;
  std::string name;
  bool canRecord = true;
};
struct WorkspaceState {
  std::optional<WorkspaceTarget> target;
  std::vector<WorkspaceChoice> workspaces;
  std::optional<std::string> lastError;
};

// The neighbours the launcher calls: account, permissions, updater, uploads,
// countdown card, window highlight, camera bubble, devices, windows of the
// desktop. Every member runs on the main thread and is the program's to
// give: none has a body here.
class LauncherServices {
 public:
  virtual ~LauncherServices() = default;

  // Account and setup.
  virtual bool appSignedIn() = 0;
  virtual bool authSignedIn() = 0;
  virtual bool hasAgreedToRecording() = 0;
  virtual std::optional<std::string> accountEmail() = 0;
  // By setup id ("microphone", "screenRecording", ...).
  virtual std::map<std::string, SetupStatus> setupStatuses() = 0;
  virtual void startObservingSetup() = 0;
  virtual void stopObservingSetup() = 0;
  // Asks for the permission with that setup id; false when no such id.
  virtual bool requestSetupPermission(const std::string& id) = 0;
  virtual void showSetupOrSignIn() = 0;
  virtual void showSetupAtPendingAnchor() = 0;

  // Permissions.
  virtual bool screenRecordingGranted() = 0;
  virtual bool accessibilityTrusted() = 0;
  virtual bool inputMonitoringGranted() = 0;
  virtual DeviceAccess microphoneAccess() = 0;
  virtual DeviceAccess cameraAccess() = 0;
  virtual void requestMicrophoneAccess() = 0;
  virtual void requestCameraAccess() = 0;
  virtual void openPrivacyPane(PrivacyPane) = 0;

  // Updater, network, recording state, uploads.
  virtual bool updateRequired() = 0;
  // The forced-update gate; false refuses (and shows the update itself).
  virtual bool allowsRecording() = 0;
  virtual bool isOnline() = 0;
  virtual RecordingLifecycle recordingLifecycle() = 0;
  virtual std::vector<UploadStripJob> uploadJobs() = 0;
  virtual void showUploads() = 0;
  virtual void dismissFinishedUploadCards() = 0;

  // Other windows of the program.
  virtual void openSettings() = 0;
  virtual void openHelp() = 0;
  virtual void beginAreaSelection() = 0;
  virtual std::optional<std::vector<MenuEntry>> moreMenu() = 0;
  // The bound open-launcher key ("Alt+Shift+R"), none when unset.
  virtual std::optional<std::string> openLauncherShortcutText() = 0;
  virtual void setStatusItemHighlighted(bool) = 0;
  virtual std::optional<BottomLeftOriginRect> statusItemAnchor() = 0;

  // Workspaces.
  virtual WorkspaceState workspaceState() = 0;
  virtual void refreshWorkspaces() = 0;
  virtual void switchWorkspace(const std::string&) = 0;

  // Microphones and cameras.
  virtual std::optional<RecordingDevicesSnapshot> cachedDevices() = 0;
  // Lists the devices off the main thread; `done` runs on the main queue.
  virtual void loadDevices(std::function<void(RecordingDevicesSnapshot)> done) = 0;
  virtual void startMicrophoneLevel(const std::string&, std::function<void(float)>) = 0;
  virtual void stopMicrophoneLevel() = 0;
  virtual std::shared_ptr<CameraPreviewSession> cameraPreviewSession() = 0;
  virtual void cameraBubbleLauncherOpened() = 0;
  // The launcher closed; `keepingCamera` leaves the preview's camera running
  // for a recording about to start.
  virtual void cameraBubbleLauncherClosed(bool keepingCamera) = 0;
  virtual void postNotification(const std::string&) = 0;
  // Whether the default output plays into headphones; nothing when unknown.
  virtual std::optional<bool> outputIsHeadphones() = 0;

  // iPhone and iPad.
  virtual DeviceCaptureAvailability deviceAvailability() = 0;
  virtual std::vector<DeviceCaptureDevice> captureDevices() = 0;
  enum class DiscoveryReason { launcher, recording };
  virtual void beginDeviceDiscovery(DiscoveryReason) = 0;
  virtual void endDeviceDiscovery(DiscoveryReason) = 0;
  virtual void refreshDeviceDiscovery() = 0;
  // Asks for camera access for a device recording; `done(granted)` on main.
  virtual void requestDeviceCameraAccess(std::function<void(bool)> done) = 0;
  // Starts the device recording; `done` gets nothing on success or the
  // error's message, its full description and whether it is the service's
  // update-required refusal.
  struct DeviceStartFailure {
    std::string message;
    std::string details;
    bool updateRequired = false;
  };
  virtual void startDeviceRecording(const std::string& deviceID,
                                    std::function<void(std::optional<DeviceStartFailure>)> done) = 0;
  virtual void showRecordingBar() = 0;

  // Window highlight of the chosen window.
  virtual void showWindowTarget(const OnScreenWindow&, bool raise) = 0;
  virtual void clearWindowTarget() = 0;
  virtual std::optional<std::uint32_t> windowTargetID() = 0;
  virtual void setWindowTargetHandlers(std::function<void()> gone,
                                       std::function<void(const OnScreenWindow&)> changed) = 0;
  // The window's current record from the window list.
  virtual std::optional<OnScreenWindow> readOnScreenWindow(std::uint32_t) = 0;
  // Whether the capture side offers the window now.
  virtual bool isWindowShareable(std::uint32_t) = 0;
  // The capture side's frame of a display (origin top left), nothing when
  // it does not offer that display.
  virtual std::optional<Rect> captureDisplayFrame(std::uint32_t) = 0;
  virtual void bringWindowForward(const OnScreenWindow&) = 0;

  // Countdown card.
  virtual bool countdownIsShowing() = 0;
  virtual std::optional<Clock::TimePoint> countdownClosedAt() = 0;
  virtual void setCountdownNextTarget(const std::string&, double outlineRadius) = 0;
  virtual void showCountdown(int seconds, const std::string& caption,
                             const BottomLeftOriginRect& target, std::function<void()> onCancel,
                             std::function<void()> onStartNow) = 0;
  virtual void showCountdownStarting() = 0;
  virtual void closeCountdown() = 0;
  virtual void showCountdownFailure(const std::string& reason, std::function<void()> onTryAgain,
                                    std::function<void()> onCopyDetails) = 0;

  // Voice output and the clipboard.
  virtual void announce(const std::string&, bool highPriority) = 0;
  virtual void copyToClipboard(const std::string&) = 0;
};

// What a screen recording is started with.
struct ScreenRecordingRequest {
  std::uint32_t displayID = 0;
  // The window to record; nothing for a display or an area.
  std::optional<OnScreenWindow> window;
  // The applications to record (a window's own); nothing: every one.
  std::optional<std::vector<pid_t>> applications;
  // Our own processes, left out of every capture.
  std::vector<pid_t> excludingApplications;
  std::optional<Rect> screenFrame;
  // "display", "application" or "area".
  std::string recordingType;
  // The display's name, the application's name, or the area as WxH.
  std::string recordingDetails;
  std::optional<Rect> windowFrameOverride;
  std::optional<Rect> captureRegion;

  bool operator==(const ScreenRecordingRequest&) const = default;
};

// The recording manager's start, as the launcher calls it. The manager runs
// the countdown and reports its failures through `showStartError` or
// `showWorkspaceForbidden` of the controller. Main thread.
class RecordingStarter {
 public:
  virtual ~RecordingStarter() = default;
  virtual void startRecording(const ScreenRecordingRequest& request) = 0;
};

}  // namespace quendix::launcher
