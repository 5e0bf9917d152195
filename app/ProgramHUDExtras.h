#pragma once

#include <memory>

#include "recording_hud/CameraPreviewManager.h"
#include "recording_hud/HUDRecordingControls.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_hud/widgets/NotesPanelView.h"

namespace quendix {
class NotesStore;
class NotificationCenter;
class RecordingPreferences;
class SharedCameraCaptureSession;
class UserDefaults;
}  // namespace quendix

namespace quendix::app {
class ProgramSession;
}  // namespace quendix::app

namespace quendix::hud {

class BubbleFrameFeed;

// The program's camera bubble: the program's camera session `session`
// (whose frames now go to `frames`, which the bubble draws and the
// launcher's thumbnail reads), the program's settings `defaults` and
// `preferences`, the camera permission and the recording's state of
// `program`, `displayOptions` and the program's `notifications`. `screens`,
// `announcer`, `defaults`, `program` and `notifications` outlive the manager.
std::shared_ptr<CameraPreviewManager> makeProgramCameraPreviewManager(
    const BarScreens& screens, design::PanelEnvironment& panels, design::Announcer& announcer,
    std::shared_ptr<SharedCameraCaptureSession> session, std::shared_ptr<BubbleFrameFeed> frames,
    std::shared_ptr<DisplayOptions> displayOptions, UserDefaults& defaults,
    std::shared_ptr<const RecordingPreferences> preferences, app::ProgramSession& program,
    NotificationCenter& notifications);

// The program's notes panel over the program's settings `defaults` and its
// notes `store`, which outlive it.
std::shared_ptr<NotesWindowManager> makeProgramNotesWindowManager(const BarScreens& screens,
                                                                  design::PanelEnvironment& panels,
                                                                  NotesPanelView::Bindings bindings,
                                                                  UserDefaults& defaults,
                                                                  NotesStore& store);

// The bar's reach into the bubble and the notes panel.
void connectBarNeighbours(RecordingBarController::Neighbours& neighbours,
                          std::weak_ptr<NotesWindowManager> notes,
                          std::weak_ptr<CameraPreviewManager> camera);

// The recording manager's reach into the bubble: built transparent at the
// start (its window then left out of the capture) and removed at the end.
void connectCameraBubbleOverlays(HUDRecordingControls::Overlays& overlays,
                                 std::weak_ptr<CameraPreviewManager> camera);

}  // namespace quendix::hud
