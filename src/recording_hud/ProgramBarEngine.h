#pragma once

#include "recording_hud/RecordingBarController.h"

namespace quendix::hud {

// The bar's engine port over the program's recording manager, recording
// state, session centre, preferences and upload cards. The manager's calls
// run on a task of their own (they block) and report back on the main
// queue.
RecordingBarController::Engine programBarEngine();

}  // namespace quendix::hud
