#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "design/Announcer.h"
#include "design/panels/DSHUDPanel.h"
#include "foundation/Geometry.h"
#include "foundation/Subscription.h"
#include "recording_hud/CameraBubbleModel.h"
#include "recording_hud/RecordingBarController.h"

namespace quendix {
class DisplayOptions;
class NotificationCenter;
class UserDefaults;
}  // namespace quendix

namespace quendix::hud {

// Whether the launcher's preview reference on the shared camera is held.
struct LauncherCameraPreviewSession {
  bool isActive = false;
};

// The camera bubble shown to the user alone while a recording with the
// camera runs: its panel, its model, its remembered size and place, and the
// one preview reference on the shared camera it holds for the launcher.
// It never starts or stops a recording itself.
//
// Main thread only.
class CameraPreviewManager : public std::enable_shared_from_this<CameraPreviewManager> {
 public:
  // The shared camera session as the bubble uses it.
  struct Camera {
    std::function<void()> acquirePreview;
    std::function<void()> releasePreview;
    std::function<void()> reconfigureForCurrentPreference;
    // Waits until the camera has stopped.
    std::function<void()> stopAllPreviews;
    std::function<std::shared_ptr<CameraStream>()> captureSession;
  };

  struct Environment {
    UserDefaults& defaults;
    design::Announcer& announcer;
    const BarScreens& screens;
    // Builds the bubble's window with its content (not shown).
    design::DSHUDPanel::WindowFactory windows;
    std::shared_ptr<DisplayOptions> displayOptions;
    Camera camera;
    std::function<bool()> isCameraEnabled;
    std::function<bool()> isCameraPermissionGranted;
    std::function<RecordingLifecycle()> lifecycle;
    std::function<std::optional<std::uint32_t>()> recordedDisplayId;
    // Where "cameraCapturePreferenceChanged" is posted: a camera chosen or
    // switched off while the launcher is open moves the preview with it.
    NotificationCenter& notifications;
  };

  static constexpr const char* hiddenKey = "cameraPreviewHidden";
  static constexpr const char* sizeKey = "cameraPreviewSize";
  static constexpr const char* originXKey = "cameraPreviewOriginX";
  static constexpr const char* originYKey = "cameraPreviewOriginY";
  static constexpr const char* preferenceChangedNotification = "cameraCapturePreferenceChanged";
  static constexpr int windowLevel = 26;
  static constexpr double margin = 16;
  static constexpr double snapDistance = 40;
  static constexpr double settleSeconds = 0.25;
  static constexpr double resizeSeconds = 0.2;
  static constexpr const char* hiddenAnnouncement =
      "Camera preview hidden. The camera keeps recording.";

  static std::shared_ptr<CameraPreviewManager> make(Environment environment);

  void prewarmPanel();
  void show();
  void hide();
  void togglePreview(bool visible);
  void setSize(CameraBubbleSize size);
  void launcherDidOpen();
  void launcherDidClose(bool keepingPreview);

  // The backend reports every move of the bubble's window here.
  void panelDidMove();
  // The drag-end check; public for the backend and tests.
  void settleAfterDrag();

  const std::shared_ptr<design::PanelWindow>& panel() const { return panel_; }
  CameraBubbleModel& model() { return model_; }
  // What the bubble's own motion follows too.
  const std::shared_ptr<DisplayOptions>& displayOptions() const { return env_.displayOptions; }
  const LauncherCameraPreviewSession& launcherSession() const { return launcherSession_; }
  bool isLauncherOpen() const { return isLauncherOpen_; }

  explicit CameraPreviewManager(Environment environment);
  ~CameraPreviewManager();
  CameraPreviewManager(const CameraPreviewManager&) = delete;
  CameraPreviewManager& operator=(const CameraPreviewManager&) = delete;

 private:
  void bind();
  design::PanelWindow& makePanel();
  design::PanelWindow& panelOrMake();
  void saveOrigin();
  BottomLeftOriginRect restoreOrigin(double side) const;
  void refreshLauncherPreview();
  void releaseLauncherPreview();
  void scheduleSettle();
  void finishDragIfReleased(std::uint64_t generation);
  void setFrame(const BottomLeftOriginRect& frame);
  CameraBubbleSize storedSize() const;
  bool cameraEnabled() const;

  Environment env_;
  std::shared_ptr<design::PanelWindow> panel_;
  CameraBubbleModel model_;
  LauncherCameraPreviewSession launcherSession_;
  bool isLauncherOpen_ = false;
  std::uint64_t settleGeneration_ = 0;
  std::optional<Subscription> preferenceObserver_;
};

}  // namespace quendix::hud
