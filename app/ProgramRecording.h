#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Services/Recording/RecordingManager.h"
#include "platform/screen_capture/CaptureDisplay.h"

namespace quendix::app {

// Builds the screen side of the program's recordings (X11 capture, FFmpeg
// writers, the PulseAudio microphone, live uploads to the service) and
// installs it with `neighbours` into the recording manager. The recording
// bar it shows and raises is the shared one, once installed. Once, at
// start-up, before the manager's first use; main thread.
void installProgramRecording(RecordingManager::Neighbours neighbours);

// The first display of the X server, for the minimal launcher's Start; any
// thread (it opens a connection of its own).
std::optional<std::uint32_t> firstDisplayId();

// The X server's displays as the capture side names them; none when the
// display cannot be read. Any thread.
std::vector<CaptureDisplay> captureDisplays();

}  // namespace quendix::app
