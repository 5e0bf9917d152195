#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/LauncherController.h"

namespace quendix::test {

// The panel's frames, presentations and dismissals.
class FakeLauncherPanel final : public launcher::LauncherPanelHost {
 public:
  BottomLeftOriginRect current{0, 0, 360, 480};
  bool visible = false;
  bool key = false;
  int presents = 0;
  int dismisses = 0;
  std::function<bool()> stillHidden;

  void fitKeepingTop() override {}
  BottomLeftOriginRect frame() const override { return current; }
  void setFrame(const BottomLeftOriginRect& frame) override { current = frame; }
  bool isVisible() const override { return visible; }
  bool isKey() const override { return key; }
  void makeKeyAndOrderFront() override { key = true; }
  void present(double) override {
    ++presents;
    visible = key = true;
  }
  void dismiss(std::function<bool()> check) override {
    ++dismisses;
    key = false;
    stillHidden = std::move(check);
    if (stillHidden()) visible = false;
  }
  std::function<void()> contentSizeChanged;
  void setContentSizeChanged(std::function<void()> handler) override {
    contentSizeChanged = std::move(handler);
  }
};

class TableScreens final : public launcher::ScreenSource {
 public:
  std::vector<launcher::LauncherScreen> list;
  Point mouse{10, 10};
  std::vector<launcher::LauncherScreen> screens() override { return list; }
  Point mouseLocation() override { return mouse; }
};

class RecordingStarterLog final : public launcher::RecordingStarter {
 public:
  std::vector<launcher::ScreenRecordingRequest> requests;
  void startRecording(const launcher::ScreenRecordingRequest& request) override {
    requests.push_back(request);
  }
};

// A machine where everything is allowed and nothing else happens: the
// launcher's neighbours a test does not look at.
class LauncherServicesDefaults : public launcher::LauncherServices {
 public:
  using DeviceAccess = launcher::DeviceAccess;
  using OnScreenWindow = launcher::OnScreenWindow;

  bool appSignedIn() override { return true; }
  bool authSignedIn() override { return true; }
  std::optional<std::string> accountEmail() override { return std::nullopt; }
  bool screenRecordingGranted() override { return true; }
  bool accessibilityTrusted() override { return true; }
  bool inputMonitoringGranted() override { return true; }
  DeviceAccess microphoneAccess() override { return DeviceAccess::granted; }
  DeviceAccess cameraAccess() override { return DeviceAccess::granted; }
  void requestMicrophoneAccess() override {}
  void requestCameraAccess() override {}
  void openPrivacyPane(launcher::PrivacyPane) override {}
  bool updateRequired() override { return false; }
  bool allowsRecording() override { return true; }
  bool isOnline() override { return true; }
  launcher::RecordingLifecycle recordingLifecycle() override {
    return launcher::RecordingLifecycle::idle;
  }
  std::vector<launcher::UploadStripJob> uploadJobs() override { return {}; }
  void showUploads() override {}
  void dismissFinishedUploadCards() override {}
  void beginAreaSelection() override {}
  std::optional<std::vector<launcher::MenuEntry>> moreMenu() override { return std::nullopt; }
  void setStatusItemHighlighted(bool) override {}
  std::optional<BottomLeftOriginRect> statusItemAnchor() override { return std::nullopt; }
  launcher::WorkspaceState workspaceState() override { return {}; }
  void refreshWorkspaces() override {}
  void switchWorkspace(const std::string&) override {}
  std::optional<launcher::RecordingDevicesSnapshot> cachedDevices() override {
    return std::nullopt;
  }
  void loadDevices(std::function<void(launcher::RecordingDevicesSnapshot)>) override {}
  void startMicrophoneLevel(const std::string&, std::function<void(float)>) override {}
  void stopMicrophoneLevel() override {}
  std::shared_ptr<launcher::CameraPreviewSession> cameraPreviewSession() override {
    return nullptr;
  }
  void cameraBubbleLauncherOpened() override {}
  void cameraBubbleLauncherClosed(bool) override {}
  void postNotification(const std::string&) override {}
  std::optional<bool> outputIsHeadphones() override { return std::nullopt; }
  DeviceCaptureAvailability deviceAvailability() override {
    return DeviceCaptureAvailability::searching();
  }
  std::vector<DeviceCaptureDevice> captureDevices() override { return {}; }
  void beginDeviceDiscovery(DiscoveryReason) override {}
  void endDeviceDiscovery(DiscoveryReason) override {}
  void refreshDeviceDiscovery() override {}
  void requestDeviceCameraAccess(std::function<void(bool)> done) override { done(true); }
  void startDeviceRecording(const std::string&,
                            std::function<void(std::optional<DeviceStartFailure>)> done) override {
    done(std::nullopt);
  }
  void showRecordingBar() override {}
  void showWindowTarget(const OnScreenWindow&, bool) override {}
  void clearWindowTarget() override {}
  std::optional<std::uint32_t> windowTargetID() override { return std::nullopt; }
  void setWindowTargetHandlers(std::function<void()>,
                               std::function<void(const OnScreenWindow&)>) override {}
  std::optional<OnScreenWindow> readOnScreenWindow(std::uint32_t) override { return std::nullopt; }
  bool isWindowShareable(std::uint32_t) override { return true; }
  std::optional<Rect> captureDisplayFrame(std::uint32_t) override { return std::nullopt; }
  void bringWindowForward(const OnScreenWindow&) override {}
  bool countdownIsShowing() override { return false; }
  std::optional<Clock::TimePoint> countdownClosedAt() override { return std::nullopt; }
  void setCountdownNextTarget(const std::string&, double) override {}
  void showCountdown(int, const std::string&, const BottomLeftOriginRect&, std::function<void()>,
                     std::function<void()>) override {}
  void showCountdownStarting() override {}
  void closeCountdown() override {}
  void showCountdownFailure(const std::string&, std::function<void()>,
                            std::function<void()>) override {}
  void announce(const std::string&, bool) override {}
  void copyToClipboard(const std::string&) override {}
};

// Services with answers a test sets and a record of what was asked.
class FakeLauncherServices : public LauncherServicesDefaults {
 public:
  bool online = true;
  bool screenGranted = true;
  bool countdownShowing = false;
  std::optional<Clock::TimePoint> closedAt;
  std::vector<std::string> clipboard;
  std::vector<std::string> failures;
  std::vector<std::string> posted;
  std::vector<std::string> announced;
  int areaSelections = 0;
  std::optional<launcher::RecordingDevicesSnapshot> cached;
  std::vector<std::function<void(launcher::RecordingDevicesSnapshot)>> pendingLoads;
  std::shared_ptr<launcher::CameraPreviewSession> session;
  launcher::WorkspaceState workspaces;
  DeviceCaptureAvailability availability = DeviceCaptureAvailability::searching();
  std::vector<DeviceCaptureDevice> devices;
  std::vector<std::function<void(bool)>> cameraAccessRequests;
  std::function<void()> countdownCancel;
  std::function<void()> countdownStartNow;
  int countdownSeconds = -1;
  std::vector<std::string> deviceStarts;
  std::function<void(std::optional<DeviceStartFailure>)> deviceStartDone;
  std::map<std::uint32_t, Rect> captureDisplays;
  std::vector<std::string> nextTargets;
  std::vector<bool> bubbleClosedKeepingCamera;
  std::optional<bool> headphones;
  bool microphoneGranted = true;
  bool agreed = true;
  int setupObservers = 0;

  std::map<std::string, launcher::SetupStatus> statuses;
  std::vector<std::string> setupRequests;
  std::optional<std::string> openKey;
  // "setupOrSignIn", "pendingSetup", "settings", "help", in call order.
  std::vector<std::string> shown;

  bool hasAgreedToRecording() override { return agreed; }
  std::map<std::string, launcher::SetupStatus> setupStatuses() override { return statuses; }
  void startObservingSetup() override { ++setupObservers; }
  void stopObservingSetup() override { --setupObservers; }
  bool requestSetupPermission(const std::string& id) override {
    setupRequests.push_back(id);
    return true;
  }
  void showSetupOrSignIn() override { shown.push_back("setupOrSignIn"); }
  void showSetupAtPendingAnchor() override { shown.push_back("pendingSetup"); }
  void openSettings() override { shown.push_back("settings"); }
  void openHelp() override { shown.push_back("help"); }
  std::optional<std::string> openLauncherShortcutText() override { return openKey; }

  void setCountdownNextTarget(const std::string& text, double) override {
    nextTargets.push_back(text);
  }
  void cameraBubbleLauncherClosed(bool keepingCamera) override {
    bubbleClosedKeepingCamera.push_back(keepingCamera);
  }
  std::optional<bool> outputIsHeadphones() override { return headphones; }
  launcher::DeviceAccess microphoneAccess() override {
    return microphoneGranted ? launcher::DeviceAccess::granted : launcher::DeviceAccess::denied;
  }

  bool isOnline() override { return online; }
  bool screenRecordingGranted() override { return screenGranted; }
  bool countdownIsShowing() override { return countdownShowing; }
  std::optional<Clock::TimePoint> countdownClosedAt() override { return closedAt; }
  void showCountdownFailure(const std::string& reason, std::function<void()>,
                            std::function<void()>) override {
    failures.push_back(reason);
  }
  void copyToClipboard(const std::string& text) override { clipboard.push_back(text); }
  void postNotification(const std::string& name) override { posted.push_back(name); }
  void announce(const std::string& text, bool) override { announced.push_back(text); }
  void beginAreaSelection() override { ++areaSelections; }
  std::optional<launcher::RecordingDevicesSnapshot> cachedDevices() override { return cached; }
  void loadDevices(std::function<void(launcher::RecordingDevicesSnapshot)> done) override {
    pendingLoads.push_back(std::move(done));
  }
  std::shared_ptr<launcher::CameraPreviewSession> cameraPreviewSession() override {
    return session;
  }
  launcher::WorkspaceState workspaceState() override { return workspaces; }
  DeviceCaptureAvailability deviceAvailability() override { return availability; }
  std::vector<DeviceCaptureDevice> captureDevices() override { return devices; }
  void requestDeviceCameraAccess(std::function<void(bool)> done) override {
    cameraAccessRequests.push_back(std::move(done));
  }
  void showCountdown(int seconds, const std::string&, const BottomLeftOriginRect&,
                     std::function<void()> onCancel, std::function<void()> onStartNow) override {
    countdownSeconds = seconds;
    countdownCancel = std::move(onCancel);
    countdownStartNow = std::move(onStartNow);
  }
  void startDeviceRecording(const std::string& id,
                            std::function<void(std::optional<DeviceStartFailure>)> done) override {
    deviceStarts.push_back(id);
    deviceStartDone = std::move(done);
  }
  std::optional<Rect> captureDisplayFrame(std::uint32_t id) override {
    const auto found = captureDisplays.find(id);
    if (found == captureDisplays.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace quendix::test
