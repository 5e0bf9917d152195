#pragma once

#include <optional>
#include <string>

#include "recording_hud/RecordingBarModel.h"

namespace quendix::hud {

// A notice line for the bar; the bar shows only the title.
struct RecordingBarNotice {
  std::string title;
  std::string detail;
  bool operator==(const RecordingBarNotice&) const = default;
};

// How the engine talks to the recording bar. Changed only inside closures
// passed to `RecordingBarController::performOnMainWithState`, read on the
// main thread only; never reset as a whole. Each bar controller keeps its
// own.
class RecordingBarState {
 public:
  bool isCompleteLoading = false;
  bool isCancelLoading = false;
  bool isRestartLoading = false;
  bool isPaused = false;
  std::optional<RecordingBarConfirmation> requestedConfirmation;
  std::optional<RecordingBarNotice> notice;

  enum class Flag { completeLoading, cancelLoading, restartLoading, paused };
  void setFlag(bool value, Flag flag);
  void setNotice(std::optional<RecordingBarNotice> value) { notice = std::move(value); }
};

}  // namespace quendix::hud
