#include "ProgramRecordingHUD.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ProgramHUDExtras.h"
#include "ProgramSession.h"
#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/UserDefaults.h"
#include "launcher/RememberedSelection.h"
#include "logging/Logger.h"
#include "platform/appearance/AppearanceSource.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "recording_hud/AreaSelectorController.h"
#include "recording_hud/CameraPreviewManager.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_hud/PreparationOverlay.h"
#include "recording_hud/WindowTarget.h"
#include "recording_hud/widgets/AreaToolbarView.h"
#include "recording_hud/widgets/CameraBubbleView.h"
#include "recording_hud/widgets/CountdownCardView.h"
#include "recording_hud/widgets/QtBarScreens.h"
#include "recording_hud/widgets/SelectionCanvas.h"
#include "recording_hud/widgets/WindowTargetLabelView.h"
#include "shell/NotesStore.h"
#include "window_sizing/WindowResizer.h"

namespace quendix::app {

namespace {

double firstScreenHeight() {
  const auto screens = QGuiApplication::screens();
  return screens.isEmpty() ? 0 : screens.front()->geometry().height();
}

std::vector<CaptureDisplay> captureDisplays(ScreenCaptureProvider& capture) {
  std::vector<CaptureDisplay> displays;
  try {
    for (const auto& display : capture.shareableContent(false, true).displays)
      displays.push_back(*display);
  } catch (const std::exception& e) {
    Logger::warning(std::string("No displays from the capture side: ") + e.what());
  }
  return displays;
}

}  // namespace

struct ProgramRecordingHUD::Parts {
  design::PanelEnvironment& panels;
  design::Announcer& announcer;
  std::shared_ptr<ScreenCaptureProvider> capture;
  std::optional<Launcher> launcher;
  std::unique_ptr<hud::QtBarScreens> screens;
  std::shared_ptr<hud::CountdownController> countdown;
  std::unique_ptr<hud::HUDCountdownCard> card;
  std::shared_ptr<hud::AreaSelectorController> area;
  hud::AreaScrims scrims;
  std::shared_ptr<hud::WindowTargetController> windowTarget;
  std::shared_ptr<hud::BubbleFrameFeed> cameraFrames;
  std::shared_ptr<hud::CameraPreviewManager> camera;
  std::shared_ptr<hud::NotesWindowManager> notes;
  std::vector<std::string> windowTargetPortsMissing = {};
  std::unique_ptr<NotesStore> notesStore = {};
};

ProgramRecordingHUD::ProgramRecordingHUD(ProgramSession& session, UserDefaults& defaults,
                                         std::shared_ptr<const RecordingPreferences> preferences,
                                         design::PanelEnvironment& panels,
                                         design::Announcer& announcer,
                                         std::shared_ptr<ScreenCaptureProvider> capture,
                                         std::shared_ptr<WindowServer> windows,
                                         std::shared_ptr<SharedCameraCaptureSession> camera,
                                         std::shared_ptr<DisplayOptions> displayOptions,
                                         NotificationCenter& notifications,
                                         std::function<std::vector<ShortcutBinding>()> bindings)
    : parts_(
          new Parts{panels, announcer, std::move(capture), {}, {}, {}, {}, {},
                    hud::AreaScrims(panels.captureExclusion()), {}, {}, {}, {}}) {
  Parts& p = *parts_;
  p.screens = std::make_unique<hud::QtBarScreens>(
      [capture = p.capture] { return captureDisplays(*capture); });

  p.countdown = hud::CountdownController::make(
      {announcer, panels.screens(),
       hud::countdownCardWindows(panels,
                                 [displayOptions] { return displayOptions->reduceMotion(); }),
       hud::qtOutlineWindows(panels), panels.support(),
       [displayOptions] { return displayOptions->reduceMotion(); },
       [this] {
         if (parts_->launcher) parts_->launcher->showKeepingWindow();
       }});
  p.card = std::make_unique<hud::HUDCountdownCard>(
      p.countdown, panels.screens(),
      hud::HUDCountdownCard::Displays{
          [capture = p.capture](std::uint32_t id) -> std::optional<BottomLeftOriginRect> {
            for (const auto& display : captureDisplays(*capture))
              if (display.displayID == id) return flipped(display.frame, firstScreenHeight());
            return std::nullopt;
          },
          [](const design::PanelWindow& window) -> std::optional<std::uint32_t> {
            const auto* qt = dynamic_cast<const design::QtPanelWindow*>(&window);
            if (qt == nullptr || qt->widget() == nullptr) return std::nullopt;
            return static_cast<std::uint32_t>(qt->widget()->winId());
          }});

  p.area = hud::AreaSelectorController::make(
      {defaults, announcer, *p.screens,
       hud::qtAreaOverlays(panels.theme().palette(), panels.captureExclusion()),
       hud::areaToolbarWindows(panels), hud::areaHintWindows(panels),
       [&defaults]() -> std::optional<std::pair<BottomLeftOriginRect, std::string>> {
         const auto area = launcher::rememberedArea(defaults);
         if (!area) return std::nullopt;
         return std::pair{area->rect, area->displayUUID};
       },
       [&defaults](const BottomLeftOriginRect& rect, const std::string& uuid) {
         launcher::rememberArea(defaults, {rect, uuid});
       },
       [this] {
         if (parts_->launcher) parts_->launcher->show();
       },
       [this] {
         if (parts_->launcher) parts_->launcher->hideKeepingCamera();
       },
       // The launcher's start, which `startArea` runs, dismisses them.
       /*dismissFinishedUploadCards=*/nullptr,
       [this](const BottomLeftOriginRect& rect, std::uint32_t displayId) {
         // The rest of the desktop is dimmed while the area records; clicks
         // pass through the dimming.
         parts_->scrims.show(rect, parts_->screens->screens());
         if (parts_->launcher) parts_->launcher->startArea(rect, displayId);
       }});

  auto resizer = std::make_shared<WindowResizer>(windows, [&permissions = session.permissions] {
    return permissions.isAccessibilityPermissionGranted.value();
  });
  auto ports = hud::programWindowTargetPorts(panels, announcer, p.capture, std::move(windows),
                                             std::move(resizer));
  ports.defaults = &defaults;
  ports.orderLauncherFront = [this](bool makeKey) {
    if (parts_->launcher) parts_->launcher->orderFront(makeKey);
  };
  p.windowTargetPortsMissing = ports.missing();
  p.windowTarget = hud::WindowTargetController::make(std::move(ports));

  p.cameraFrames = std::make_shared<hud::BubbleFrameFeed>();
  p.camera = hud::makeProgramCameraPreviewManager(*p.screens, panels, announcer, std::move(camera),
                                                  p.cameraFrames, std::move(displayOptions),
                                                  defaults, std::move(preferences), session,
                                                  notifications);
  p.notesStore = std::make_unique<NotesStore>(defaults);
  p.notes =
      hud::makeProgramNotesWindowManager(*p.screens, panels, std::move(bindings), defaults,
                                         *p.notesStore);
}

ProgramRecordingHUD::~ProgramRecordingHUD() = default;

void ProgramRecordingHUD::setLauncher(Launcher launcher) {
  parts_->launcher.emplace(std::move(launcher));
}

design::Announcer& ProgramRecordingHUD::announcer() {
  return parts_->announcer;
}

CountdownCard& ProgramRecordingHUD::countdownCard() {
  return *parts_->card;
}
hud::CountdownController& ProgramRecordingHUD::countdown() {
  return *parts_->countdown;
}
hud::WindowTargetController& ProgramRecordingHUD::windowTarget() {
  return *parts_->windowTarget;
}
hud::CameraPreviewManager& ProgramRecordingHUD::camera() {
  return *parts_->camera;
}
hud::BubbleFrameFeed& ProgramRecordingHUD::cameraFrames() {
  return *parts_->cameraFrames;
}
hud::NotesWindowManager& ProgramRecordingHUD::notes() {
  return *parts_->notes;
}

const std::vector<std::string>& ProgramRecordingHUD::windowTargetPortsMissing() const {
  return parts_->windowTargetPortsMissing;
}

void ProgramRecordingHUD::beginAreaSelection() {
  parts_->area->begin();
}

void ProgramRecordingHUD::removeScrims() {
  parts_->scrims.remove();
}

void ProgramRecordingHUD::showScrims(const Rect& area) {
  const auto screens = parts_->screens->screens();
  const auto rect = flipped(area, firstScreenHeight());
  // A whole display (its sides rounded down to even lengths) leaves
  // nothing around it to dim, and the dimming is opaque without a
  // compositor.
  constexpr double slack = 2;
  for (const auto& screen : screens)
    if (rect.minX() <= screen.frame.minX() + slack && rect.minY() <= screen.frame.minY() + slack &&
        rect.maxX() >= screen.frame.maxX() - slack && rect.maxY() >= screen.frame.maxY() - slack)
      return;
  parts_->scrims.show(rect, screens);
}

void ProgramRecordingHUD::clearTargetSelection() {
  parts_->windowTarget->clear();
  if (parts_->area->isActive()) parts_->area->cancel();
}

void ProgramRecordingHUD::showCameraBubble() {
  parts_->camera->show();
}

void ProgramRecordingHUD::hideCameraBubble() {
  parts_->camera->hide();
}

void ProgramRecordingHUD::connectOverlays(hud::HUDRecordingControls::Overlays& overlays) {
  std::weak_ptr<hud::WindowTargetController> target = parts_->windowTarget;
  std::weak_ptr<hud::AreaSelectorController> area = parts_->area;
  overlays.clearWindowHighlight = [target] {
    if (const auto controller = target.lock()) controller->clear();
  };
  overlays.cancelAreaSelection = [area] {
    if (const auto controller = area.lock(); controller && controller->isActive())
      controller->cancel();
  };
  overlays.removeScrims = [this] { removeScrims(); };
  hud::connectCameraBubbleOverlays(overlays, parts_->camera);
}

void ProgramRecordingHUD::connectBar(hud::RecordingBarController::Neighbours& neighbours) {
  hud::connectBarNeighbours(neighbours, parts_->notes, parts_->camera);
}

}  // namespace quendix::app
