#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Services/Recording/RecordingManagerServices.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"
#include "recording_hud/HUDRecordingControls.h"
#include "recording_hud/RecordingBarController.h"
#include "shell/ShortcutBindings.h"

namespace quendix {
class DisplayOptions;
class NotificationCenter;
class RecordingPreferences;
class ScreenCaptureProvider;
class SharedCameraCaptureSession;
class UserDefaults;
class WindowServer;
namespace design {
class Announcer;
class PanelEnvironment;
}  // namespace design
namespace hud {
class AreaSelectorController;
class BubbleFrameFeed;
class CameraPreviewManager;
class CountdownController;
class NotesWindowManager;
class WindowTargetController;
}  // namespace hud
}  // namespace quendix

namespace quendix::app {

class ProgramSession;

// The windows around a recording's start and run that are not the bar: the
// countdown card and its outline, the area selector and the scrims around a
// recorded area, the chosen window's highlight, the camera bubble and the
// notes panel, over the X display and the capture side.
//
// Main thread only; made after the QApplication, before the recording
// manager's neighbours are installed, kept until the loop ends.
class ProgramRecordingHUD {
 public:
  // What these windows ask of the launcher, made after them; until it is
  // set they ask nothing.
  struct Launcher {
    Required<std::function<void()>> show;
    Required<std::function<void()>> showKeepingWindow;
    Required<std::function<void()>> hideKeepingCamera;
    // Starts an area recording (countdown included) of that rectangle.
    Required<std::function<void(const BottomLeftOriginRect&, std::uint32_t displayId)>> startArea;
    Required<std::function<void(bool makeKey)>> orderFront;
  };

  // `bindings`: the hot keys the notes panel shows. `windows` raises and
  // resizes the window picked as the target. `camera` is the program's
  // camera session, which the bubble and the launcher's preview hold. The
  // countdown and the camera bubble move after `displayOptions`. `defaults`
  // and `preferences` are the program's settings; `session` holds the
  // permissions and the recording's state they follow; the bubble follows
  // the chosen camera on `notifications`.
  ProgramRecordingHUD(ProgramSession& session, UserDefaults& defaults,
                      std::shared_ptr<const RecordingPreferences> preferences,
                      design::PanelEnvironment& panels, design::Announcer& announcer,
                      std::shared_ptr<ScreenCaptureProvider> capture,
                      std::shared_ptr<WindowServer> windows,
                      std::shared_ptr<SharedCameraCaptureSession> camera,
                      std::shared_ptr<DisplayOptions> displayOptions,
                      NotificationCenter& notifications,
                      std::function<std::vector<ShortcutBinding>()> bindings);
  ~ProgramRecordingHUD();
  ProgramRecordingHUD(const ProgramRecordingHUD&) = delete;
  ProgramRecordingHUD& operator=(const ProgramRecordingHUD&) = delete;

  void setLauncher(Launcher launcher);

  design::Announcer& announcer();

  // The recording manager's countdown card.
  CountdownCard& countdownCard();
  hud::CountdownController& countdown();
  hud::WindowTargetController& windowTarget();
  hud::CameraPreviewManager& camera();
  // The camera's newest pictures, as the bubble shows them.
  hud::BubbleFrameFeed& cameraFrames();
  hud::NotesWindowManager& notes();
  void beginAreaSelection();
  // The scrims around the area being recorded; shown at an area start.
  void removeScrims();
  // Dims the screen around a recorded window or area (global, top-left
  // origin).
  void showScrims(const Rect& area);
  // Clears the window highlight and cancels an active area selection.
  void clearTargetSelection();
  void showCameraBubble();
  void hideCameraBubble();

  // The recording controls' reach into these windows (highlight, area
  // selection, camera bubble, scrims), for the program's
  // HUDRecordingControls.
  void connectOverlays(hud::HUDRecordingControls::Overlays& overlays);
  // The recording bar's notes and camera buttons.
  void connectBar(hud::RecordingBarController::Neighbours& neighbours);

  // The window highlight's ports left unset.
  const std::vector<std::string>& windowTargetPortsMissing() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quendix::app
