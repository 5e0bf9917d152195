#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quendix {
class StatusItem;
class StatusBarMenuController;
class ScreenCaptureProvider;
}  // namespace quendix

namespace quendix::app {

class ProgramRecordingHUD;

// The program's launcher: the launcher panel and its controller over the X
// display's screens and windows, the session's input tap, the program's
// neighbours and a start handed to the recording manager. It stands behind
// the launcher operations the shell calls (show, hide, shown, start).
//
// Main thread only; made after the QApplication, kept until the loop ends.
class ProgramLauncher {
 public:
  // `capture` answers the launcher's capture lookups and its starts.
  // `hud` holds the countdown card, the area selector, the window highlight
  // and the camera bubble the launcher drives; it is told of the launcher.
  ProgramLauncher(std::shared_ptr<ScreenCaptureProvider> capture, ProgramRecordingHUD& hud);
  ~ProgramLauncher();
  ProgramLauncher(const ProgramLauncher&) = delete;
  ProgramLauncher& operator=(const ProgramLauncher&) = delete;

  // The status item the panel hangs under (its window is not another
  // program's for the launcher) and the status menu behind the launcher's
  // overflow button; once, after the item is installed.
  void attach(StatusItem& item, StatusBarMenuController& menu);

  // The launcher's Settings button (the program's settings window).
  void setOpenSettings(std::function<void()> open);
  // The launcher's sign-in prompt (the setup window, or the sign-in window
  // once set up).
  void setShowSetupOrSignIn(std::function<void()> show);
  // The updater's gate: whether an update is required, and whether a
  // recording may start (false also shows the update).
  void setUpdateGate(std::function<bool()> required, std::function<bool()> allowsRecording);
  // Call when the updater's state changes.
  void updaterChanged();

  // Reads the microphones and cameras in the background, once at launch, so
  // the launcher opens with them.
  void loadDevices();

  void show();
  void hide();
  bool isShown() const;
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
