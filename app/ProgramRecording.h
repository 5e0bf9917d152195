#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "permissions/PermissionsManager.h"
#include "platform/screen_capture/CaptureDisplay.h"
#include "recording_hud/HUDRecordingControls.h"
#include "window_sizing/RecordingPreparationManager.h"

namespace quendix {
class AppUpdater;
class InputSystem;
class RecordingPreferences;
class ScreenCaptureProvider;
class SharedCameraCaptureSession;
class SoundServer;
class StartupSoundPlayer;
class TempFileManager;
class UserDefaults;
class WindowServer;
}  // namespace quendix

namespace quendix::app {

class ProgramLauncher;
class ProgramRecordingHUD;
struct ProgramUploads;

// Builds the program's recordings over its shared instances (the
// recording assembly: the screen capture, the sound server and the camera
// session the program made, FFmpeg writers, live
// uploads, the sleep protections, the event tracker over `input`, the
// program's settings `defaults` and `preferences`) and makes and installs the
// program's recording manager over it, the program's `uploads` (temporary
// folders, live uploads' service) and `neighbours`, with the on-screen side: the countdown
// card's close at go-live, the bar, the scrims and the camera bubble of `hud`, the error presenter
// (on the countdown card or the launcher), the forced clean-up's cancellers
// and the pickers' clearing. Once, at start-up, before the manager's first
// use; main thread. `hud` and `launcher` live until the process ends;
// `sound` is null without a sound server, and recordings then have neither
// microphone nor system audio. Answers the neighbours and the error
// presenter's ports left unset.
std::vector<std::string> installProgramRecording(
    RecordingManager::Neighbours neighbours, ProgramRecordingHUD& hud, ProgramLauncher& launcher,
    std::shared_ptr<ScreenCaptureProvider> capture, std::shared_ptr<SoundServer> sound,
    std::shared_ptr<InputSystem> input, std::shared_ptr<SharedCameraCaptureSession> camera,
    UserDefaults& defaults, std::shared_ptr<const RecordingPreferences> preferences,
    const ProgramUploads& uploads);

// The launcher side of a start: the updater's gate, the temporary folder's
// free space, the recorded window brought forward, the system-audio notice
// and the start sound.
class ProgramStartServices final : public StartServices {
 public:
  // `windows` brings the recorded window forward; `sound` is the start
  // sound; `preferences` say whether system audio is skipped; the free
  // space is that of the recordings' `tempFiles`.
  ProgramStartServices(AppUpdater& updater, std::shared_ptr<WindowServer> windows,
                       StartupSoundPlayer& sound,
                       std::shared_ptr<const RecordingPreferences> preferences,
                       std::shared_ptr<const TempFileManager> tempFiles);
  bool allowsRecording() override;
  std::optional<std::int64_t> freeDiskSpace() override;
  void focusWindow(const CaptureWindow& window) override;
  void showSystemAudioSkippedNoticeIfNeeded() override;
  std::optional<double> playStartCue() override;

 private:
  AppUpdater& updater_;
  RecordingPreparationManager preparation_;
  StartupSoundPlayer& sound_;
  std::shared_ptr<const RecordingPreferences> preferences_;
  std::shared_ptr<const TempFileManager> tempFiles_;
};

// The permission check before each recording over the program's probes
// (window control, the display, the input event tap); when one fails, the
// launcher hides and `showSetup` opens the set-up window.
hud::RecordingPermissionGate recordingPermissionGate(PermissionsManager::Probes probes,
                                                     std::function<void()> hideLauncher,
                                                     std::function<void()> showSetup);

// The displays as the capture side names them; none when they cannot be
// read. Any thread.
std::vector<CaptureDisplay> captureDisplays(ScreenCaptureProvider& capture);

}  // namespace quendix::app
