#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Recording/ScreenRecordingOperation.h"
#include "foundation/Geometry.h"

namespace quendix {
class EventTracker;
class PulseAudioConnection;
class RecordingManager;
class RecordingPreferences;
class RecordingSessionCenter;
class RecordingState;
class RecordingTracks;
class ScreenCaptureProvider;
class SharedCameraCaptureSession;
class TempFileManager;
class UserDefaults;
}  // namespace quendix

namespace quendix::app {

// What the screen side of a recording shows around it, on the main thread.
// Every member is required: the program gives its windows, a test what it
// watches.
struct RecordingScreenHooks {
  // Closes the countdown card once capture is about to start.
  std::function<void()> dismissCountdown;
  std::function<ScreenRecordingCompanions::RecordingBar()> recordingBar;
  std::function<void()> showRecordingBar;
  std::function<void()> bringRecordingBarToFront;
  // Dims the rest of the screen around a recorded window or area (global
  // coordinates, top-left origin).
  std::function<void(const Rect&)> showAreaScrim;
  std::function<void()> showCameraBubble;
  std::function<void()> hideCameraBubble;
  // The window's frame on screen now, when it is shown.
  std::function<std::optional<Rect>(std::uint32_t windowID)> windowBounds;
};

// Every track and guard of a screen recording, built once over the
// recording's state: the screen recorder (with the event tracker on its
// hooks, so that pauses and restarts align the time-line), the AI-inference
// video, the microphone and system audio from the sound server, the camera,
// the live uploads, the sleep protections and the on-screen hooks. The
// program builds one over its shared instances; tests build one over
// theirs. Everything passed must outlive it.
class RecordingAssembly {
 public:
  struct Environment {
    ScreenCaptureProvider& provider;
    // What the stream configuration reads.
    UserDefaults& settings;
    RecordingState& state;
    RecordingSessionCenter& sessions;
    TempFileManager& tempFiles;
    const RecordingPreferences& preferences;
    EventTracker& tracker;
    SharedCameraCaptureSession& camera;
    // Resolved at each use: the manager is made after its tracks.
    std::function<RecordingManager&()> manager;
    ScreenRecordingOperation::UploadSessionFactory uploads;
    // The sound server; null when there is none, and recordings then have
    // neither microphone nor system audio.
    std::shared_ptr<PulseAudioConnection> sound;
    // Keeps the machine and its display awake while recording (true when
    // held); released by the recording's clean-up.
    std::function<bool()> enableProtections;
    // Whether the screen can be captured now, asked before each start.
    std::function<ScreenRecordingCompanions::ScreenAccess()> screenAccess;
    RecordingScreenHooks screen;
  };

  // Throws std::invalid_argument naming a required member left empty.
  explicit RecordingAssembly(Environment environment);
  ~RecordingAssembly();
  RecordingAssembly(const RecordingAssembly&) = delete;
  RecordingAssembly& operator=(const RecordingAssembly&) = delete;

  // The recording manager's tracks.
  RecordingTracks& tracks();
  ScreenRecordingCompanions& companions();
  // The forced clean-up's canceller of the AI-inference video.
  void cancelAIInference();
  // Waits for the manager entries and background starts begun so far
  // (tests, shutdown).
  void waitForBackgroundWork();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quendix::app
