#pragma once

#include <memory>

#include "recording_hud/RecordingBarController.h"

namespace quendix {
class RecordingPreferences;
class UploadCardController;
}  // namespace quendix

namespace quendix::app {
class ProgramSession;
}  // namespace quendix::app

namespace quendix::hud {

// The bar's engine port over the program's recording manager, recording
// state and session centre (those of `session`), `preferences` and upload
// `cards`, which take the note of a stop for low disk. The manager's calls
// run on a task of their own (they block) and report back on the main queue.
RecordingBarController::Engine programBarEngine(
    app::ProgramSession& session, std::shared_ptr<const RecordingPreferences> preferences,
    std::shared_ptr<UploadCardController> cards);

// The same without the cards' notes, for the readers of the recording's
// state that never stop it (the camera bubble).
RecordingBarController::Engine programBarEngine(
    app::ProgramSession& session, std::shared_ptr<const RecordingPreferences> preferences);

}  // namespace quendix::hud
