#pragma once

#include <cstdint>
#include <optional>

#include "Services/Recording/RecordingManager.h"

namespace quendix::app {

// Builds the screen side of the program's recordings (X11 capture, FFmpeg
// writers, the PulseAudio microphone, live uploads to the service) and
// installs it with `neighbours` into the recording manager. Once, at
// start-up, before the manager's first use; main thread.
void installProgramRecording(RecordingManager::Neighbours neighbours);

// The first display of the X server, for the minimal launcher's Start; any
// thread (it opens a connection of its own).
std::optional<std::uint32_t> firstDisplayId();

}  // namespace quendix::app
