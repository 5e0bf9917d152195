#include "Services/Recording/RecordingEnvironments.h"

#include "Services/Recording/Model/RecordingPreferences.h"
#include "Services/Recording/Model/RecordingState.h"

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

}  // namespace quendix
