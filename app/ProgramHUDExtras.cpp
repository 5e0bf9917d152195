#include "ProgramHUDExtras.h"

#include "ProgramBarEngine.h"
#include "ProgramSession.h"
#include "capture/camera/SharedCameraCaptureSession.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "platform/appearance/AppearanceSource.h"
#include "recording_hud/widgets/CameraBubbleView.h"
#include "recording_preferences/RecordingPreferences.h"
#include "shell/NotesStore.h"

namespace quendix::hud {

std::shared_ptr<CameraPreviewManager> makeProgramCameraPreviewManager(
    const BarScreens& screens, design::PanelEnvironment& panels, design::Announcer& announcer,
    std::shared_ptr<SharedCameraCaptureSession> session, std::shared_ptr<BubbleFrameFeed> feed,
    std::shared_ptr<DisplayOptions> displayOptions, UserDefaults& defaults,
    std::shared_ptr<const RecordingPreferences> preferences, app::ProgramSession& program,
    NotificationCenter& notifications) {
  session->setPreviewFrameHandler([feed](const SampleBuffer& frame) { feed->push(frame); });
  auto slot = std::make_shared<std::weak_ptr<CameraPreviewManager>>();
  const auto engine = programBarEngine(program, preferences);
  CameraPreviewManager::Camera camera;
  camera.acquirePreview = [session] { session->acquirePreview(); };
  camera.releasePreview = [session] { session->releasePreview(); };
  camera.reconfigureForCurrentPreference = [session] {
    session->reconfigureForCurrentPreference();
  };
  camera.stopAllPreviews = [session] { session->stopAllPreviews(); };
  camera.captureSession = [session] { return session->captureSession(); };
  auto manager = CameraPreviewManager::make(
      {defaults, announcer, screens, cameraBubbleWindows(slot, feed, panels),
       std::move(displayOptions), std::move(camera), [preferences] { return preferences->isCameraEnabled(); },
       [&permissions = program.permissions] {
         return permissions.isCameraPermissionGranted.value();
       },
       engine.lifecycle, engine.recordedDisplayId, notifications});
  *slot = manager;
  return manager;
}

std::shared_ptr<NotesWindowManager> makeProgramNotesWindowManager(const BarScreens& screens,
                                                                  design::PanelEnvironment& panels,
                                                                  NotesPanelView::Bindings bindings,
                                                                  UserDefaults& defaults,
                                                                  NotesStore& store) {
  auto slot = std::make_shared<std::weak_ptr<NotesWindowManager>>();
  auto manager =
      NotesWindowManager::make({defaults, store, screens,
                                notesWindows(slot, std::move(bindings), panels), panels.support()});
  *slot = manager;
  return manager;
}

void connectBarNeighbours(RecordingBarController::Neighbours& neighbours,
                          std::weak_ptr<NotesWindowManager> notes,
                          std::weak_ptr<CameraPreviewManager> camera) {
  neighbours.toggleNotes = [notes] {
    performOnMainForNotes([notes] {
      if (auto n = notes.lock()) n->toggle();
    });
  };
  neighbours.isNotesVisible = [notes] {
    auto n = notes.lock();
    return n && n->isVisible();
  };
  neighbours.toggleCameraPreview = [camera](bool visible) {
    if (auto c = camera.lock()) c->togglePreview(visible);
  };
  neighbours.orderCameraBubbleOut = [camera] {
    auto c = camera.lock();
    if (c && c->panel()) c->panel()->orderOut();
  };
}

void connectCameraBubbleOverlays(HUDRecordingControls::Overlays& overlays,
                                 std::weak_ptr<CameraPreviewManager> camera) {
  overlays.warmUpCameraBubble = [camera]() -> std::optional<std::uint32_t> {
    auto c = camera.lock();
    if (!c) return std::nullopt;
    c->prewarmPanel();
    return cameraBubbleWindowNumber(*c);
  };
  overlays.hideCameraBubble = [camera] {
    if (auto c = camera.lock()) c->hide();
  };
}

}  // namespace quendix::hud
