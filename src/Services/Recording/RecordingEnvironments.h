#pragma once

#include "capture/screen/StreamOutput.h"

namespace quendix {

class RecordingPreferences;
class RecordingState;

// The screen output's view of a recording: the overlay flag and the
// thumbnail of `state`, the feature flag of `preferences`. The recorder adds
// its writer's state. Both must outlive the output.
StreamOutput::Environment recordingStreamEnvironment(RecordingState& state,
                                                     const RecordingPreferences& preferences);

}  // namespace quendix
