#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "platform/screen_capture/CaptureDisplay.h"
#include "recording_hud/HUDRecordingControls.h"

namespace quendix {
class AppUpdater;
}

namespace quendix::app {

class ProgramLauncher;
class ProgramRecordingHUD;

// Builds the program's recordings over its shared instances (the
// recording assembly: X11 capture, FFmpeg writers, PulseAudio microphone
// and system audio, the V4L2 camera, the event tracker, live uploads, the
// sleep protections) and installs it with `neighbours` into the recording
// manager, with the on-screen side: the countdown card's close at go-live,
// the bar, the scrims and the camera bubble of `hud`, the error presenter
// (on the countdown card or the launcher), the forced clean-up's cancellers
// and the pickers' clearing. Once, at start-up, before the manager's first
// use; main thread. `hud` and `launcher` live until the process ends.
// Answers the neighbours left unset.
std::vector<std::string> installProgramRecording(RecordingManager::Neighbours neighbours, ProgramRecordingHUD& hud,
                             ProgramLauncher& launcher);

// The launcher side of a start: the updater's gate, the temporary folder's
// free space, the recorded window brought forward, the system-audio notice
// and the start sound.
class ProgramStartServices final : public StartServices {
 public:
  explicit ProgramStartServices(AppUpdater& updater) : updater_(updater) {}
  bool allowsRecording() override;
  std::optional<std::int64_t> freeDiskSpace() override;
  void focusWindow(const CaptureWindow& window) override;
  void showSystemAudioSkippedNoticeIfNeeded() override;
  std::optional<double> playStartCue() override;

 private:
  AppUpdater& updater_;
};

// The permission check before each recording: the desktop's own probes
// (window control, the display, the input event tap); when one fails, the
// launcher hides and `showSetup` opens the set-up window.
hud::RecordingPermissionGate recordingPermissionGate(std::function<void()> hideLauncher,
                                                     std::function<void()> showSetup);

// Whether the default output plays into headphones (nothing when unknown
// or without a sound server), as the recording preferences ask it. Any
// thread.
std::optional<bool> outputIsHeadphones();

// The first display of the X server, for the minimal launcher's Start; any
// thread (it opens a connection of its own).
std::optional<std::uint32_t> firstDisplayId();

// The X server's displays as the capture side names them; none when the
// display cannot be read. Any thread.
std::vector<CaptureDisplay> captureDisplays();

}  // namespace quendix::app
