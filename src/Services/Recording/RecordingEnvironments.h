#pragma once

#include "capture/screen/ScreenCaptureRecorder.h"
#include "capture/screen/StreamOutput.h"

namespace quendix {

class EventTracker;
class RecordingPreferences;
class RecordingState;

// The screen output's view of a recording: the overlay flag and the
// thumbnail of `state`, the feature flag of `preferences`. The recorder adds
// its writer's state. Both must outlive the output.
StreamOutput::Environment recordingStreamEnvironment(RecordingState& state,
                                                     const RecordingPreferences& preferences);

// The screen recorder's view of a recording: the stream output's above,
// the system-audio preference, and the event tracker's alignment to the
// first frame, its resume with the paused span and its restart. Everything
// passed must outlive the recorder.
void wireScreenRecorder(ScreenCaptureRecorder::Environment& environment, RecordingState& state,
                        const RecordingPreferences& preferences, EventTracker& events);

}  // namespace quendix
