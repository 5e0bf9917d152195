#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "capture/camera/SharedCameraCaptureSession.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/camera/synthetic/SyntheticCameraSystem.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_hud/widgets/CameraBubbleView.h"
#include "recording_hud/widgets/NotesPanelView.h"
#include "recording_hud/widgets/QtBarScreens.h"
#include "shell/NotesStore.h"
#include "support/qt/XDisplayTest.h"

// The camera bubble and the notes panel in real windows under Xvfb and
// openbox (scripts/with-test-env.sh), driven by xdotool. The program's X
// application is set up beside the recording bar's cases.

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;

class BubbleAndNotesIntegrationTest : public test::XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped()) return;
    options->setReduceMotion(true);
  }
  static QRect toQt(const BottomLeftOriginRect& r) {
    const double height = design::QtPanelWindow::firstScreenHeight();
    return QRect(static_cast<int>(r.x), static_cast<int>(height - r.y - r.height),
                 static_cast<int>(r.width), static_cast<int>(r.height));
  }

  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::HUDPanelSupport support{options};
  design::PanelEnvironment panels{std::make_shared<FakeAppearanceSource>(), options};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  QtBarScreens screens{[] { return std::vector<CaptureDisplay>{}; }};
  NotificationCenter notifications;
};

TEST_F(BubbleAndNotesIntegrationTest, BubbleShowsTheCameraAndSettlesAfterADrag) {
  SharedCameraCaptureSession session(
      {std::make_shared<SyntheticCameraSystem>(),
       [] { return std::optional<std::string>(SyntheticCameraSystem::kUniqueId); }});
  auto feed = std::make_shared<BubbleFrameFeed>();
  session.setPreviewFrameHandler([feed](const SampleBuffer& frame) { feed->push(frame); });
  auto slot = std::make_shared<std::weak_ptr<CameraPreviewManager>>();
  CameraPreviewManager::Camera camera;
  camera.acquirePreview = [&] { session.acquirePreview(); };
  camera.releasePreview = [&] { session.releasePreview(); };
  camera.stopAllPreviews = [&] { session.stopAllPreviews(); };
  camera.captureSession = [&] { return session.captureSession(); };
  auto manager = CameraPreviewManager::make(
      {*defaults, announcer, screens, cameraBubbleWindows(slot, feed, panels), options, camera,
       [] { return true; }, [] { return true; }, [] { return RecordingLifecycle::recording; },
       [] { return std::optional<std::uint32_t>(); }, notifications});
  *slot = manager;

  manager->launcherDidOpen();  // the launcher's preview starts the camera
  ASSERT_TRUE(pumpUntil([&] { return session.captureSession() != nullptr; }));
  manager->launcherDidClose(true);
  manager->prewarmPanel();
  auto& window = dynamic_cast<design::QtPanelWindow&>(*manager->panel());
  ASSERT_TRUE(pumpUntil([&] { return window.widget()->isVisible(); }));
  EXPECT_TRUE(window.widget()->windowFlags() & Qt::WindowTransparentForInput);

  manager->show();
  ASSERT_TRUE(pumpUntil([&] { return !feed->latest().isNull(); }));
  for (int i = 0; i < 10; ++i) pumpUntil([] { return false; }, 20ms);

  // What the X server shows in the middle of the bubble is the camera's
  // picture, not the placeholder's grey.
  const QRect bubble = toQt(window.frame());
  const QImage screen =
      QGuiApplication::primaryScreen()->grabWindow(0, bubble.x(), bubble.y(), bubble.width(), bubble.height()).toImage();
  const QImage picture = feed->latest();
  ASSERT_FALSE(screen.isNull());
  const QColor shown = screen.pixelColor(screen.width() / 2, screen.height() / 2);
  const QColor expected = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  EXPECT_LE(std::abs(shown.red() - expected.red()) + std::abs(shown.green() - expected.green()) +
                std::abs(shown.blue() - expected.blue()),
            60)
      << shown.name().toStdString() << " vs " << expected.name().toStdString();

  // Dragged to 30 px from the left edge of the work area and let go: it
  // settles 16 px in.
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint grab = bubble.center();
  const int targetX = work.left() + 30 + bubble.width() / 2;
  test::shellOutput("xdotool mousemove " + std::to_string(grab.x()) + " " +
                    std::to_string(grab.y()));
  test::shellOutput("xdotool mousedown 1");
  // A few pixels first: the drag begins once the pointer has moved.
  test::shellOutput("xdotool mousemove " + std::to_string(grab.x() - 4) + " " +
                    std::to_string(grab.y()));
  pumpUntil([] { return false; }, 60ms);
  for (int step = 1; step <= 10; ++step) {
    const int x = grab.x() + (targetX - grab.x()) * step / 10;
    test::shellOutput("xdotool mousemove " + std::to_string(x) + " " + std::to_string(grab.y()));
    pumpUntil([] { return false; }, 60ms);
  }
  pumpUntil([] { return false; }, 200ms);
  test::shellOutput("xdotool mouseup 1");
  EXPECT_TRUE(pumpUntil([&] { return window.widget()->geometry().left() == work.left() + 16; }, 3s))
      << window.widget()->geometry().left();
  EXPECT_EQ(defaults->doubleForKey(CameraPreviewManager::originXKey), window.frame().x);

  manager->hide();
  EXPECT_EQ(session.snapshot().previewRefCount, 0);
  session.setPreviewFrameHandler(nullptr);
}

TEST_F(BubbleAndNotesIntegrationTest, NotesPanelTakesTypingAndKeepsItsText) {
  NotesStore store(*defaults);
  auto slot = std::make_shared<std::weak_ptr<NotesWindowManager>>();
  auto manager = NotesWindowManager::make(
      {*defaults, store, screens, notesWindows(slot, nullptr, panels), support});
  *slot = manager;
  manager->toggle();
  QWidget* widget = design::qtWindow(*manager->panel()).widget();
  ASSERT_TRUE(pumpUntil([&] { return widget->isVisible(); }));
  const auto id = std::to_string(widget->winId());
  test::shellOutput("xdotool windowactivate --sync " + id);
  ASSERT_TRUE(pumpUntil([&] { return widget->isActiveWindow(); }));
  NotesPanelView* view = nullptr;
  for (auto* child : widget->findChildren<QWidget*>()) {
    if (!view) view = dynamic_cast<NotesPanelView*>(child);
  }
  ASSERT_NE(view, nullptr);
  view->editor()->setFocus();
  pumpUntil([] { return false; }, 100ms);
  test::shellOutput("xdotool type --delay 20 'Intro'");
  EXPECT_TRUE(pumpUntil([&] { return store.body() == "Intro"; })) << store.body();
  EXPECT_EQ(defaults->stringForKey(NotesStore::kNotesBodyKey), "Intro");

  // The grip in the bottom right corner resizes the window (downwards: the
  // panel starts near the right edge of the screen), and the new frame is
  // stored.
  pumpUntil([] { return false; }, 200ms);
  const QRect before = widget->geometry();
  const QPoint grip(before.right() - 6, before.bottom() - 6);
  test::shellOutput("xdotool mousemove " + std::to_string(grip.x()) + " " +
                    std::to_string(grip.y()));
  test::shellOutput("xdotool mousedown 1");
  test::shellOutput("xdotool mousemove " + std::to_string(grip.x()) + " " +
                    std::to_string(grip.y() + 2));
  pumpUntil([] { return false; }, 60ms);
  for (int step = 1; step <= 6; ++step) {
    test::shellOutput("xdotool mousemove " + std::to_string(grip.x()) + " " +
                      std::to_string(grip.y() + 10 * step));
    pumpUntil([] { return false; }, 40ms);
  }
  test::shellOutput("xdotool mouseup 1");
  EXPECT_TRUE(pumpUntil([&] { return widget->height() > before.height() + 30; }))
      << widget->height();
  EXPECT_NE(defaults->stringForKey(NotesWindowManager::frameKey)->find(
                "," + std::to_string(widget->height()) + ".0"),
            std::string::npos)
      << *defaults->stringForKey(NotesWindowManager::frameKey);

  test::shellOutput("xdotool key Escape");
  EXPECT_TRUE(pumpUntil([&] { return !manager->isVisible(); }));
  EXPECT_TRUE(defaults->stringForKey(NotesWindowManager::frameKey).has_value());
}

}  // namespace
}  // namespace quendix::hud
