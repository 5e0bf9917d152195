#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Required.h"
#include "foundation/Subscription.h"
#include "recording_hud/HUDRecordingControls.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_hud/widgets/QtBarScreens.h"
#include "shell/ShortcutBinding.h"

namespace quendix {
class RecordingPreferences;
class RecordingTimeLimitMonitor;
class ScreenCaptureProvider;
class UploadCardController;
class UserDefaults;
namespace design {
class Announcer;
class PanelEnvironment;
}  // namespace design
}  // namespace quendix

namespace quendix::app {

class ProgramSession;

// The program's recording bar: the controller over the engine, the live
// controls the recording manager reaches, the session-end watch and the
// time-limit monitor, which shows its warning on the bar. The camera
// bubble, the notes and the overlays come in through the ports. Made once on
// the main thread, before the recording manager; the program drops it after
// the manager.
class ProgramBar {
 public:
  struct Ports {
    Required<std::function<std::vector<ShortcutBinding>()>> bindings;
    Required<std::function<void()>> hideLauncher;
    // Starts stop-and-upload away from the main thread.
    Required<std::function<void()>> completeRecording;
    // The bar's notes and camera buttons, and the overlays the recording
    // manager clears (highlight, area scrims, camera bubble).
    Required<std::function<void(hud::RecordingBarController::Neighbours&)>> connectNeighbours;
    Required<std::function<void(hud::HUDRecordingControls::Overlays&)>> connectOverlays;
  };

  // `capture` names the displays the bar is placed on; `defaults` and
  // `preferences` are the program's settings; `session` holds the live
  // session and the recording's state the bar shows; `cards` are the
  // program's upload cards, told why a recording stopped early.
  ProgramBar(ProgramSession& session, UserDefaults& defaults,
             std::shared_ptr<const RecordingPreferences> preferences, design::Announcer& announcer,
             design::PanelEnvironment& panels, std::shared_ptr<ScreenCaptureProvider> capture,
             std::shared_ptr<UploadCardController> cards, Ports ports);
  ~ProgramBar();
  ProgramBar(const ProgramBar&) = delete;
  ProgramBar& operator=(const ProgramBar&) = delete;

  static constexpr const char* kWindowTitle = "Quendix recording bar";

  const std::shared_ptr<hud::RecordingBarController>& controller() const { return controller_; }
  RecordingControls& controls() { return *controls_; }
  RecordingTimeLimitMonitor& timeLimit() { return *timeLimit_; }
  // The bar's neighbours and the live controls' overlays the ports left
  // unset.
  const std::vector<std::string>& neighboursMissing() const { return neighboursMissing_; }
  const std::vector<std::string>& overlaysMissing() const { return overlaysMissing_; }

 private:
  hud::QtBarScreens screens_;
  std::shared_ptr<hud::RecordingBarController> controller_;
  std::unique_ptr<hud::HUDRecordingControls> controls_;
  Subscription sessionEnds_;
  std::unique_ptr<RecordingTimeLimitMonitor> timeLimit_;
  std::vector<std::string> neighboursMissing_;
  std::vector<std::string> overlaysMissing_;
};

}  // namespace quendix::app
