#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <string>

namespace quendix::pulse {

// Calls into the PulseAudio server over a threaded main loop. Each one is
// made with the loop's lock held, from any thread but the loop's own, and
// waits on the loop for its answer.

// Waits until `op` has finished; false when it could not start or was
// cancelled. Takes over `op`.
bool await(pa_threaded_mainloop* loop, pa_operation* op);

// The name of the source at `index`: a record stream names its source, while
// a device id holds the index. Empty when there is no such source.
std::string sourceName(pa_threaded_mainloop* loop, pa_context* context, std::uint32_t index);

}  // namespace quendix::pulse
