#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Recording/ScreenRecordingOperation.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"

namespace quendix {
struct DeviceRecordingServices;
class EventTracker;
class OwnWindowRegistry;
class RecordingManager;
class RecordingPreferences;
class RecordingSessionCenter;
class RecordingState;
class RecordingTracks;
class ScreenCaptureProvider;
class SharedCameraCaptureSession;
class SoundServer;
class TempFileManager;
class UserDefaults;
}  // namespace quendix

namespace quendix::app {

// What the screen side of a recording shows around it, on the main thread.
// Every member is required: the program gives its windows, a test what it
// watches.
struct RecordingScreenHooks {
  // Closes the countdown card once capture is about to start.
  Required<std::function<void()>> dismissCountdown;
  Required<std::function<ScreenRecordingCompanions::RecordingBar()>> recordingBar;
  Required<std::function<void()>> showRecordingBar;
  Required<std::function<void()>> bringRecordingBarToFront;
  // Dims the rest of the screen around a recorded window or area (global
  // coordinates, top-left origin).
  Required<std::function<void(const Rect&)>> showAreaScrim;
  Required<std::function<void()>> showCameraBubble;
  Required<std::function<void()>> hideCameraBubble;
  // The window's frame on screen now, when it is shown.
  Required<std::function<std::optional<Rect>(std::uint32_t windowID)>> windowBounds;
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
    // The program's own windows, which the capture leaves out.
    const OwnWindowRegistry& ownWindows;
    // What the stream configuration reads.
    UserDefaults& settings;
    RecordingState& state;
    RecordingSessionCenter& sessions;
    TempFileManager& tempFiles;
    const RecordingPreferences& preferences;
    EventTracker& tracker;
    SharedCameraCaptureSession& camera;
    // Resolved at each use: the manager is made after its tracks.
    Required<std::function<RecordingManager&()>> manager;
    Required<ScreenRecordingOperation::UploadSessionFactory> uploads;
    // The sound server; null when there is none, and recordings then have
    // neither microphone nor system audio.
    std::shared_ptr<SoundServer> sound;
    // Keeps the machine and its display awake while recording (true when
    // held); released by the recording's clean-up.
    Required<std::function<bool()>> enableProtections;
    // Whether the screen can be captured now, asked before each start.
    Required<std::function<ScreenRecordingCompanions::ScreenAccess()>> screenAccess;
    RecordingScreenHooks screen;
  };

  explicit RecordingAssembly(Environment environment);
  ~RecordingAssembly();
  RecordingAssembly(const RecordingAssembly&) = delete;
  RecordingAssembly& operator=(const RecordingAssembly&) = delete;

  // The recording manager's tracks.
  RecordingTracks& tracks();
  ScreenRecordingCompanions& companions();
  // Gives an iPhone/iPad recording the screen recordings' microphone: the
  // same operation over the same sound server, so the chosen microphone
  // and its failures are handled alike.
  void connectDeviceMicrophone(DeviceRecordingServices& services);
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
