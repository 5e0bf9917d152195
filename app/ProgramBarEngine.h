#pragma once

#include <memory>

#include "recording_hud/RecordingBarController.h"

namespace quendix {
class RecordingPreferences;
}  // namespace quendix

namespace quendix::app {
class ProgramSession;
}  // namespace quendix::app

namespace quendix::hud {

// The bar's engine port over the program's recording manager, recording
// state and session centre (those of `session`), `preferences` and upload
// cards. The manager's calls run on a task of their own (they block) and
// report back on the main queue.
RecordingBarController::Engine programBarEngine(
    app::ProgramSession& session, std::shared_ptr<const RecordingPreferences> preferences);

}  // namespace quendix::hud
