#include "ProgramBar.h"

#include <QWidget>
#include <chrono>
#include <optional>

#include "ProgramBarEngine.h"
#include "ProgramRecording.h"
#include "ProgramSession.h"
#include "design/Announcer.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "recording_hud/widgets/RecordingBarView.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingTimeLimitMonitor.h"
#include "upload/jobs/UploadCardController.h"

namespace quendix::app {

namespace {

using hud::RecordingBarController;

// The time-limit monitor's view of the program: the bar's recorded time
// and notice, the upload cards' note, the announcer and the manager.
class TimeLimitEnvironment final : public RecordingTimeLimitMonitor::Environment {
 public:
  TimeLimitEnvironment(std::weak_ptr<RecordingBarController> bar, design::Announcer& announcer,
                       std::function<void()> completeRecording,
                       RecordingBarController::Engine engine,
                       std::shared_ptr<UploadCardController> cards)
      : bar_(std::move(bar)),
        announcer_(announcer),
        engine_(std::move(engine)),
        cards_(std::move(cards)),
        completeRecording_(std::move(completeRecording)) {}

  std::optional<double> screenRecorderDuration() override {
    const auto lifecycle = engine_.lifecycle ? engine_.lifecycle() : hud::RecordingLifecycle::idle;
    if (lifecycle != hud::RecordingLifecycle::recording &&
        lifecycle != hud::RecordingLifecycle::completing)
      return std::nullopt;
    return engine_.recordedSeconds ? engine_.recordedSeconds() : 0;
  }
  std::optional<double> deviceRecorderDuration() override { return std::nullopt; }
  bool isBarOperationInProgress() override {
    auto bar = bar_.lock();
    return bar && hud::isBarOperationInProgress(bar->state());
  }
  void showRecordingBar() override {
    if (auto bar = bar_.lock()) bar->show();
  }
  void setBarNotice(std::optional<std::string> title, std::string detail) override {
    if (auto bar = bar_.lock()) hud::setBarNotice(*bar, std::move(title), std::move(detail));
  }
  void markStoppedAtTimeLimit() override { cards_->setStoppedAtTimeLimit(); }
  void announceForScreenReader(const std::string& text, bool highPriority) override {
    announcer_.announce(text, highPriority ? design::Announcer::Priority::high
                                           : design::Announcer::Priority::medium);
  }
  void completeRecording() override {
    if (completeRecording_) completeRecording_();
  }

 private:
  std::weak_ptr<RecordingBarController> bar_;
  design::Announcer& announcer_;
  RecordingBarController::Engine engine_;
  const std::shared_ptr<UploadCardController> cards_;
  std::function<void()> completeRecording_;
};

// The bar's windows, titled so that the desktop's tools can tell the bar
// from the program's other panels.
RecordingBarController::WindowFactory titledBarWindows(RecordingBarController::WindowFactory make) {
  return [make = std::move(make)](const design::DSHUDPanel::WindowSettings& settings,
                                  hud::RecordingBarModel& model) {
    auto window = make(settings, model);
    if (auto* qt = dynamic_cast<design::QtPanelWindow*>(window.get()); qt && qt->widget())
      qt->widget()->setWindowTitle(QString::fromUtf8(ProgramBar::kWindowTitle));
    return window;
  };
}

// The capture side's displays, read again at most every 2 s: a drag of the
// bar asks for them at every move, and a reading lists the windows too.
class DisplayCache {
 public:
  explicit DisplayCache(std::shared_ptr<ScreenCaptureProvider> capture)
      : capture_(std::move(capture)) {}

  std::vector<CaptureDisplay> displays() {
    const auto now = std::chrono::steady_clock::now();
    if (!readAt_ || now - *readAt_ > std::chrono::seconds(2)) {
      displays_ = captureDisplays(*capture_);
      readAt_ = now;
    }
    return displays_;
  }

 private:
  const std::shared_ptr<ScreenCaptureProvider> capture_;
  std::vector<CaptureDisplay> displays_;
  std::optional<std::chrono::steady_clock::time_point> readAt_;
};

}  // namespace

ProgramBar::ProgramBar(ProgramSession& session, UserDefaults& defaults,
                       std::shared_ptr<const RecordingPreferences> preferences,
                       design::Announcer& announcer, design::PanelEnvironment& panels,
                       std::shared_ptr<ScreenCaptureProvider> capture,
                       std::shared_ptr<UploadCardController> cards, Ports ports)
    : screens_([cache = std::make_shared<DisplayCache>(std::move(capture))] {
        return cache->displays();
      }) {
  RecordingBarController::Neighbours neighbours;
  ports.connectNeighbours(neighbours);
  neighboursMissing_ = neighbours.missing();
  // The bar's windows are made before the bar and tell it of their moves.
  auto slot = std::make_shared<std::weak_ptr<RecordingBarController>>();
  auto windows = titledBarWindows(hud::recordingBarWindows(
      ports.bindings.get(), panels,
      [slot] {
        if (auto bar = slot->lock()) bar->windowDidMove();
      },
      [slot] {
        if (auto bar = slot->lock()) bar->windowDidResignKey();
      }));
  // One engine for the bar and its time limit, which stop the same recording.
  const auto engine = hud::programBarEngine(session, preferences, cards);
  controller_ = RecordingBarController::make({defaults, announcer, screens_, std::move(windows),
                                              hud::confirmationWindows(panels), panels.support(),
                                              &session.sessions->events, engine,
                                              std::move(neighbours), hud::isKeyWindow});
  *slot = controller_;

  hud::HUDRecordingControls::Overlays overlays;
  overlays.hideLauncher = [hide = ports.hideLauncher](bool) { hide(); };
  overlays.windowNumber = [](const design::DSHUDPanel& panel) -> std::optional<std::uint32_t> {
    const auto* qt = dynamic_cast<const design::QtPanelWindow*>(&panel.window());
    if (!qt || !qt->widget()) return std::nullopt;
    return static_cast<std::uint32_t>(qt->widget()->winId());
  };
  ports.connectOverlays(overlays);
  overlaysMissing_ = overlays.missing();
  controls_ = std::make_unique<hud::HUDRecordingControls>(controller_, std::move(overlays));
  sessionEnds_ = hud::observeSessionEnds(*session.sessions, controller_);
  timeLimit_ = std::make_unique<RecordingTimeLimitMonitor>(
      session.sessions, std::make_shared<TimeLimitEnvironment>(
                            controller_, announcer, ports.completeRecording.get(), engine, cards));
}

// The bar's windows go while the application still exists.
ProgramBar::~ProgramBar() {
  timeLimit_.reset();
  controller_->tearDown();
}

}  // namespace quendix::app
