#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramSession.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "foundation/Required.h"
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

namespace quendix::hud {
class RecordingBarController;
}  // namespace quendix::hud

namespace quendix::app {

class ProgramAccount;
class ProgramRecordingHUD;
class RecordingAssembly;
struct ProgramUploads;

// The program's recordings: the recording assembly over the screen
// capture, the sound server and the camera session the program made, FFmpeg
// writers, live uploads over the program's `uploads` (temporary folders,
// live uploads' service), the sleep protections, the event tracker over
// `input` and the program's settings `defaults` and `preferences`; and the
// recording manager over it, `session` and `neighbours` (its openings reach
// the user and workspace stores of `account`), with the on-screen
// side: the countdown card's close at go-live, the scrims and the camera
// bubble of `hud`, the recording `bar`, the error presenter (on the
// countdown card or through `launcher`), the forced clean-up's cancellers
// and the pickers' clearing. Made once by the program, on the main thread,
// after what it reaches; `sound` is null without a sound server, and
// recordings then have neither microphone nor system audio.
//
// Going, it first waits for the manager's calls and work (see
// `ProgramSession::run`), then drops the manager, then the assembly.
class ProgramRecording {
 public:
  // Where a failed start and a refused workspace show besides the card.
  struct LauncherErrors {
    Required<std::function<void(const std::string& message)>> showWorkspaceForbidden;
    Required<std::function<void(const std::string& description, const std::string& details)>>
        showStartError;
  };

  ProgramRecording(ProgramSession& session, ProgramAccount& account,
                   RecordingManager::Neighbours neighbours,
                   ProgramRecordingHUD& hud, hud::RecordingBarController& bar,
                   LauncherErrors launcher, std::shared_ptr<ScreenCaptureProvider> capture,
                   std::shared_ptr<SoundServer> sound, std::shared_ptr<InputSystem> input,
                   std::shared_ptr<SharedCameraCaptureSession> camera, UserDefaults& defaults,
                   std::shared_ptr<const RecordingPreferences> preferences,
                   const ProgramUploads& uploads);
  ~ProgramRecording();
  ProgramRecording(const ProgramRecording&) = delete;
  ProgramRecording& operator=(const ProgramRecording&) = delete;

  // The tracks and guards, for the device recordings' microphone.
  RecordingAssembly& assembly();
  // The neighbours and the error presenter's ports left unset; without
  // every one there is no manager, and reaching it is a wiring fault.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  struct Parts;
  ProgramSession& session_;
  std::vector<std::string> missing_;
  std::unique_ptr<Parts> parts_;
};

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
                       RecordingState& state, std::shared_ptr<const TempFileManager> tempFiles);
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
  RecordingState& state_;
  std::shared_ptr<const TempFileManager> tempFiles_;
};

// The permission check before each recording over the program's probes
// (window control, the display, the input event tap) and `permissions`,
// whose flags follow; when one fails, the launcher hides and `showSetup`
// opens the set-up window.
hud::RecordingPermissionGate recordingPermissionGate(PermissionsManager& permissions,
                                                     PermissionsManager::Probes probes,
                                                     std::function<void()> hideLauncher,
                                                     std::function<void()> showSetup);

// The displays as the capture side names them; none when they cannot be
// read. Any thread.
std::vector<CaptureDisplay> captureDisplays(ScreenCaptureProvider& capture);

}  // namespace quendix::app
