#include "Services/Recording/RecordingEnvironments.h"

#include "events/EventTracker.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingState.h"

namespace quendix {

StreamOutput::Environment recordingStreamEnvironment(RecordingState& state,
                                                     const RecordingPreferences& preferences) {
  StreamOutput::Environment env;
  env.preparationOverlayDismissed = [&state] {
    return state.preparationOverlayDismissedForCapture();
  };
  env.storeThumbnail = [&state](std::vector<std::uint8_t> jpeg) {
    state.setCapturedThumbnailData(std::move(jpeg));
  };
  env.isNonBlockingCaptureEnabled = [&preferences] {
    return preferences.isNonBlockingCaptureEnabled();
  };
  return env;
}

void wireScreenRecorder(ScreenCaptureRecorder::Environment& environment, RecordingState& state,
                        const RecordingPreferences& preferences, EventTracker& events) {
  environment.output = recordingStreamEnvironment(state, preferences);
  environment.isSystemAudioEnabled = [&preferences] { return preferences.isSystemAudioEnabled(); };
  environment.updateVideoStartTimestamp = [&events](double hostSeconds) {
    events.updateVideoStartTimestamp(hostSeconds);
  };
  environment.resumeEvents = [&events](std::optional<double> pausedSeconds) {
    events.resume(pausedSeconds);
  };
  environment.startEventListening = [&events](const Rect& source, const Rect& displayFrame,
                                              double videoStart) {
    events.startListening(source, displayFrame, videoStart);
  };
}

}  // namespace quendix
