#include "capture/audio/AudioRecordingState.h"

#include <utility>

namespace quendix {

AudioRecordingState AudioRecordingState::failed(std::shared_ptr<const Error> error) {
  AudioRecordingState state;
  state.case_ = Case::error;
  state.error_ = std::move(error);
  return state;
}

std::string AudioRecordingState::description() const {
  switch (case_) {
    case Case::idle: return "idle";
    case Case::starting: return "starting";
    case Case::recording: return "recording";
    case Case::paused: return "paused";
    case Case::stopping: return "stopping";
    case Case::error: return "error(" + (error_ ? error_->errorDescription() : "") + ")";
  }
  return {};
}

}  // namespace quendix
