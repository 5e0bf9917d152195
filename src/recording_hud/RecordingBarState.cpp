#include "recording_hud/RecordingBarState.h"

namespace quendix::hud {

void RecordingBarState::setFlag(bool value, Flag flag) {
  switch (flag) {
    case Flag::completeLoading:
      isCompleteLoading = value;
      break;
    case Flag::cancelLoading:
      isCancelLoading = value;
      break;
    case Flag::restartLoading:
      isRestartLoading = value;
      break;
    case Flag::paused:
      isPaused = value;
      break;
  }
}

}  // namespace quendix::hud
