#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "foundation/DispatchTimer.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"
#include "foundation/Signal.h"
#include "foundation/Subscription.h"
#include "recording_hud/RecordingBarModel.h"
#include "recording_hud/RecordingBarState.h"
#include "recording_session/RecordingEvent.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::hud {

// One screen as the bar places itself on it.
struct BarScreen {
  BottomLeftOriginRect frame;
  BottomLeftOriginRect visibleFrame;
  std::optional<std::uint32_t> displayId;
  std::optional<std::string> displayUUID;
  bool operator==(const BarScreen&) const = default;
};

// The screens, the pointer and its left button. The backend reads the
// desktop's screens and asks the X server for the pointer; tests use fixed
// values. Main thread.
class BarScreens {
 public:
  virtual ~BarScreens() = default;
  // In the desktop's order; the first is the main one.
  virtual std::vector<BarScreen> screens() const = 0;
  virtual Point pointerLocation() const = 0;
  virtual bool isLeftButtonDown() const = 0;

  // The screen of a display, when it is still connected.
  std::optional<BarScreen> screenOfDisplay(std::uint32_t displayId) const;
  // The screen under the pointer, else the first; none without screens.
  std::optional<BarScreen> screenUnderPointer() const;
  // The screen that holds the largest part of `frame`; none when no screen
  // holds any of it.
  std::optional<BarScreen> screenHolding(const BottomLeftOriginRect& frame) const;
};

// The coarse lifecycle of the live recording.
enum class RecordingLifecycle { idle, preparing, countdown, recording, completing };

// The recording bar: its panel and confirmation popover, the timers that
// feed its model, the engine's events as rows, and the bar's position per
// display. The engine reaches it through `performOnMainWithState` only.
//
// Main thread only; the engine's calls it makes start work elsewhere and
// report back on the main queue.
class RecordingBarController : public std::enable_shared_from_this<RecordingBarController> {
 public:
  // The recording manager and the live recording's state. Unset reads
  // answer nothing; unset actions do nothing (a `done` is still called).
  struct Engine {
    using Done = std::function<void()>;
    // Each runs the manager's call off the main thread and then `done` on
    // the main queue.
    std::function<void(Done)> completeRecording;
    std::function<void(Done)> pauseRecording;
    std::function<void(Done)> resumeRecording;
    std::function<void(Done)> cancelRecording;
    std::function<void(Done)> restartRecording;

    std::function<std::optional<std::uint32_t>()> recordedDisplayId;
    // The name of the iPhone/iPad being recorded; nothing without one.
    std::function<std::optional<std::string>()> deviceName;
    std::function<bool()> isDeviceRecording;
    std::function<bool()> microphoneLostDuringRecording;
    std::function<bool()> isMicrophoneEnabled;
    std::function<bool()> isCameraEnabled;
    // The recorded seconds (pauses excluded) of the screen recorder, else of
    // the device recorder, else 0.
    std::function<double()> recordedSeconds;
    std::function<RecordingLifecycle()> lifecycle;
    std::function<std::optional<std::int64_t>()> freeDiskSpace;
    // The microphone's current peak, 0…1 (read from an atomic).
    std::function<float()> microphonePeak;
    // The one-shot note of the next upload card, and its withdrawal.
    std::function<void()> setStoppedForLowDisk;
    std::function<void()> clearStoppedForLowDisk;
  };

  // The other recording surfaces the bar drives; unset ones do nothing.
  // `missing()` names those left unset.
  struct Neighbours {
    std::function<void()> toggleNotes;
    std::function<bool()> isNotesVisible;
    // true shows the camera bubble, false hides it.
    std::function<void(bool)> toggleCameraPreview;
    std::function<void()> orderCameraBubbleOut;
    // Ends the "recording" reason of the iPhone/iPad discovery.
    std::function<void()> endDeviceDiscoveryForRecording;

    std::vector<std::string> missing() const;
  };

  using WindowFactory = std::function<std::shared_ptr<design::PanelWindow>(
      const design::DSHUDPanel::WindowSettings&, RecordingBarModel&)>;

  struct Environment {
    UserDefaults& defaults;
    design::Announcer& announcer;
    const BarScreens& screens;
    // Build the windows of the bar and of the confirmation popover, whose
    // content draws the given model.
    Required<WindowFactory> barWindows;
    Required<WindowFactory> confirmWindows;
    const design::HUDPanelSupport& panelSupport;
    // The engine's events (delivered on the main queue); may be null.
    Signal<const RecordingEvent&>* events = nullptr;
    Engine engine;
    Neighbours neighbours;
    // Whether the window has the keyboard now.
    Required<std::function<bool(const design::PanelWindow&)>> isKeyWindow;
  };

  static constexpr const char* originsKey = "recordingBarOrigins";
  static constexpr const char* showOnStartKey = "showRecordingBarOnStart";
  static constexpr const char* previewHiddenKey = "cameraPreviewHidden";

  static std::shared_ptr<RecordingBarController> make(Environment environment);

  // Applies `change` to the bar's state on a later turn of the main queue
  // (even when called there), then mirrors the state into the model in the
  // same turn. Changes apply in the order of the calls; none once the
  // controller is gone. Any thread.
  void performOnMainWithState(std::function<void(RecordingBarState&)> change);

  RecordingBarModel& model() { return *model_; }
  // What the engine told the bar (main thread).
  const RecordingBarState& state() const { return state_; }
  const std::shared_ptr<design::DSHUDPanel>& panel() const { return panel_; }
  const std::shared_ptr<design::DSHUDPanel>& confirmPanel() const { return confirmPanel_; }
  bool isHiddenByUser() const { return isHiddenByUser_; }
  // For the hot keys, which order the panel in and out themselves.
  void setHiddenByUser(bool hidden) { isHiddenByUser_ = hidden; }
  bool timersRunning() const { return clockTimer_ != nullptr; }

  void preparePanel();
  void show();
  void focus();
  void toggleVisibility();
  void bringToFront();
  void showConfirmation(RecordingBarConfirmation confirmation);
  void stopAndUpload();
  void tearDown();
  void syncModel();

  // The bar window's own events (the backend forwards them).
  void windowDidResignKey();
  void windowDidMove();

  // The live session has ended; `reachedUpload` tells whether its recording
  // went on to the upload cards.
  void recordingSessionEnded(bool reachedUpload);

  // The monitors; public for the backend's timers and for tests.
  void startTimers();
  void stopTimers();
  void tickClock();
  void tickLevel();
  void checkDisk();
  void handleEngineEvent(const RecordingEvent& event);
  void handleIssueAction(const std::string& id, RecordingBarIssueButton button);

  explicit RecordingBarController(Environment environment);
  ~RecordingBarController();
  RecordingBarController(const RecordingBarController&) = delete;
  RecordingBarController& operator=(const RecordingBarController&) = delete;

 private:
  void bindModel();
  void restoreOrigin();
  void saveOrigin();
  void positionConfirmPanel();
  void dismissConfirmPanel();
  void fitBar();
  void addIssue(RecordingBarIssue issue);
  void unhide();
  void announce(const std::string& text, bool highPriority);
  template <typename T>
  static void writeIfChanged(Published<T>& field, const T& value) {
    field.setIfChanged(value);
  }

  Environment env_;
  RecordingBarState state_;
  std::unique_ptr<RecordingBarModel> model_;
  std::shared_ptr<design::DSHUDPanel> panel_;
  std::shared_ptr<design::DSHUDPanel> confirmPanel_;
  bool isHiddenByUser_ = false;
  bool isPositioning_ = false;
  bool diskStopPending_ = false;
  std::unique_ptr<DispatchTimer> clockTimer_;
  std::unique_ptr<DispatchTimer> levelTimer_;
  std::unique_ptr<DispatchTimer> diskTimer_;
  std::optional<Subscription> engineEvents_;
};

}  // namespace quendix::hud
