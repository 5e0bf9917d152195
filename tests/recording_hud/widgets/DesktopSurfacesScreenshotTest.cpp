#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "design/HUDContrast.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/X11Window.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/AreaSelectorController.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/widgets/AreaToolbarView.h"
#include "recording_hud/widgets/CountdownCardView.h"
#include "recording_hud/widgets/QtBarScreens.h"
#include "recording_hud/widgets/SelectionCanvas.h"
#include "recording_hud/widgets/WindowHighlightView.h"
#include "support/ScratchFolder.h"
#include "support/ShellOutput.h"
#include "support/qt/PrivateXDisplayApplication.h"
#include "support/qt/QtLoopTest.h"

extern char** environ;

// What the user sees of the area selection, the window highlight and the
// dimming of an area recording, read back from the screen of a display of
// the test's own (Xvfb and openbox), once without a compositing manager and
// once with xcompmgr. The desktop is a full-screen window of one colour.

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;

auto* const gEnvironment = static_cast<test::PrivateXDisplayApplication*>(
    ::testing::AddGlobalTestEnvironment(new test::PrivateXDisplayApplication));

const QColor kDesktop(240, 200, 40);
const QColor kTarget(40, 200, 240);

class SolidWindow final : public QWidget {
 public:
  explicit SolidWindow(QColor color) : color_(color) {}
  QSize sizeHint() const override { return {240, 44}; }
  // A patch of another colour, drawn from now on.
  void setPatch(QRect patch, QColor color) {
    patch_ = patch;
    patchColor_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    if (!patch_.isEmpty()) painter.fillRect(patch_, patchColor_);
  }

 private:
  QColor color_;
  QRect patch_;
  QColor patchColor_;
};

// xcompmgr on the test's display for the life of the object.
class Compositor {
 public:
  explicit Compositor(const std::string& display) {
    std::string variable = "DISPLAY=" + display;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).substr(0, 8) != "DISPLAY=") env.push_back(*e);
    }
    env.push_back(variable.data());
    env.push_back(nullptr);
    char name[] = "xcompmgr";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&pid_, name, nullptr, nullptr, argv, env.data()) != 0) pid_ = 0;
  }
  ~Compositor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

// How much of the desktop's light is left, from a 2 × 2 block (the rows of
// the dimming without a compositor alternate).
double lightLeft(const QImage& screen, int x, int y) {
  double sum = 0;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const QColor c = screen.pixelColor(x + dx, y + dy);
      sum += (c.red() + c.green() + c.blue()) /
             double(kDesktop.red() + kDesktop.green() + kDesktop.blue());
    }
  }
  return sum / 4;
}

bool near(QColor a, QColor b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

class DesktopSurfaces : public test::QtLoopTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gEnvironment->isRunning()) << "needs Xvfb and openbox";
    if (GetParam()) {
      compositor = std::make_unique<Compositor>(gEnvironment->display()->name());
      ASSERT_TRUE(compositor->started()) << "xcompmgr (scripts/install-deps.sh)";
    }
    ASSERT_TRUE(pumpUntil([&] { return design::x11::hasCompositor() == GetParam(); }, 5s))
        << "the program follows the compositing manager";
    desktop.setWindowTitle(QStringLiteral("Desktop"));
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    ASSERT_TRUE(pumpUntil([&] { return near(screen().pixelColor(960, 540), kDesktop); }, 5s));
  }
  void TearDown() override {
    desktop.hide();
    compositor.reset();
    pumpUntil([] { return !design::x11::hasCompositor(); }, 5s);
  }

  static QImage screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
  }
  // Saved for a look when a probe fails, in QUENDIX_TEST_SCREENSHOTS when
  // set (the scratch folder goes with the case).
  std::string keep(const QImage& image, const std::string& name) {
    const char* folder = std::getenv("QUENDIX_TEST_SCREENSHOTS");
    const std::filesystem::path base = folder ? std::filesystem::path(folder) : scratch.path();
    const std::string path =
        (base / (name + (GetParam() ? "-composited" : "-plain") + ".png")).string();
    image.save(QString::fromStdString(path));
    return path;
  }
  double screenHeight() const { return QGuiApplication::primaryScreen()->geometry().height(); }

  test::ScratchFolder scratch;
  std::unique_ptr<Compositor> compositor;
  SolidWindow desktop{kDesktop};
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};
  design::HUDTheme& theme = panels.theme();
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  QtBarScreens screens{[] {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    CaptureDisplay display;
    display.displayID = 1;
    display.frame = {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    display.isPrimary = true;
    return std::vector<CaptureDisplay>{display};
  }};
};

TEST_P(DesktopSurfaces, TheAreaShowsTheDesktopTheRestIsDimmedAndTheToolbarTakesClicks) {
  int launcherShown = 0;
  auto controller = AreaSelectorController::make(
      {*defaults, announcer, screens, qtAreaOverlays(theme.palette(), panels.captureExclusion()),
       areaToolbarWindows(panels), areaHintWindows(panels), [] { return std::nullopt; },
       [](auto&, auto&) {}, [&] { ++launcherShown; }, [] {}, nullptr, [](auto&, auto) {}});
  test::shellOutput("xdotool mousemove 960 540");
  controller->begin();
  pumpFor(500ms);
  // The desktop changes under the open selection: the area shows it as it
  // is now. The drag starts on a row that the dimming leaves open.
  desktop.setPatch(QRect(600, 380, 200, 100), kTarget);
  test::shellOutput("xdotool mousemove 400 301 mousedown 1");
  pumpFor(100ms);
  test::shellOutput("xdotool mousemove 700 500");
  pumpFor(100ms);
  test::shellOutput("xdotool mousemove 1000 700");
  pumpFor(100ms);
  test::shellOutput("xdotool mouseup 1");
  ASSERT_TRUE(pumpUntil([&] {
    return controller->selection() && controller->selection()->width == 600 &&
           controller->toolbarPanel() && controller->toolbarPanel()->window().isVisible();
  }));
  pumpFor(400ms);

  const QImage shot = screen();
  const std::string saved = keep(shot, "area-selection");
  EXPECT_TRUE(near(shot.pixelColor(700, 420), kTarget))
      << describe(shot.pixelColor(700, 420)) << " inside the area; " << saved;
  EXPECT_TRUE(near(shot.pixelColor(500, 600), kDesktop))
      << describe(shot.pixelColor(500, 600)) << " inside the area; " << saved;
  const double outside = lightLeft(shot, 1500, 900);
  EXPECT_LT(outside, 0.85) << "dimmed outside; " << saved;
  EXPECT_GT(outside, 0.2) << "not covered; " << saved;

  AreaToolbarView* view = nullptr;
  for (QWidget* w :
       design::qtWindow(*controller->toolbarPanel()).widget()->findChildren<QWidget*>())
    if (auto* toolbar = dynamic_cast<AreaToolbarView*>(w)) view = toolbar;
  ASSERT_NE(view, nullptr);
  const auto items = view->items();
  ASSERT_GE(items.size(), 2u);
  const QPoint cancel = view->mapToGlobal(items[items.size() - 2].rect.center().toPoint());
  EXPECT_FALSE(near(shot.pixelColor(cancel), kDesktop)) << "the toolbar shows; " << saved;
  test::shellOutput("xdotool mousemove " + std::to_string(cancel.x()) + " " +
                    std::to_string(cancel.y()) + " click 1");
  EXPECT_TRUE(pumpUntil([&] { return !controller->isActive(); }))
      << "a click on Cancel reaches the toolbar; " << saved;
  EXPECT_EQ(launcherShown, 1);
  controller->cancel();
}

TEST_P(DesktopSurfaces, TheHighlightedWindowShowsWholeInsideItsOutline) {
  SolidWindow target(kTarget);
  target.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  target.setGeometry(500, 300, 600, 400);
  target.show();
  ASSERT_TRUE(pumpUntil([&] { return near(screen().pixelColor(800, 500), kTarget); }, 5s));

  const double h = screenHeight();
  auto scrim = makeQtHighlightScrim({{0, 0, 1920, h}, {0, 0, 1920, h}}, panels.captureExclusion());
  scrim->setContent(theme.palette(), BottomLeftOriginRect{500, h - 700, 600, 400}, {});
  scrim->orderFront();
  pumpFor(600ms);

  const QImage shot = screen();
  const std::string saved = keep(shot, "window-highlight");
  for (const QPoint p : {QPoint(800, 500), QPoint(520, 320), QPoint(1080, 680)}) {
    EXPECT_TRUE(near(shot.pixelColor(p), kTarget))
        << describe(shot.pixelColor(p)) << " at " << p.x() << "," << p.y() << "; " << saved;
  }
  const double outside = lightLeft(shot, 200, 900);
  EXPECT_LT(outside, 0.85) << "dimmed outside; " << saved;
  EXPECT_GT(outside, 0.2) << "not covered; " << saved;
  scrim.reset();
}

TEST_P(DesktopSurfaces, AnAreaRecordingKeepsItsPanelsAboveTheDimmingAndTheAreaUncovered) {
  const double h = screenHeight();
  design::HUDPanelSupport support{options};
  options->setReduceMotion(true);
  struct OneScreen final : design::Screens {
    explicit OneScreen(design::ScreenInfo s) : screen(s) {}
    std::vector<design::ScreenInfo> screens() const override { return {screen}; }
    Point pointerLocation() const override { return {}; }
    std::optional<design::ScreenInfo> keyWindowScreen() const override { return screen; }
    std::optional<design::ScreenInfo> mainScreen() const override { return screen; }
    design::ScreenInfo screen;
  } desktopScreen({{0, 0, 1920, h}, {0, 0, 1920, h}});
  auto countdown = CountdownController::make(
      {announcer, desktopScreen, countdownCardWindows(panels, [] { return true; }),
       qtOutlineWindows(panels), support, [] { return true; }, [] {}});
  // The area: top-left (200, 150), 700 × 500; the card in the middle of it.
  const BottomLeftOriginRect area{200, h - 650, 700, 500};
  countdown->show(3, std::nullopt, CountdownController::Target{area}, nullptr, nullptr);
  ASSERT_TRUE(countdown->panel());
  // A stand-in recording bar at the bar's level, beside the area.
  auto bar = design::makeHUDPanel(
      design::DSHUDPanel::options(design::DSHUDPanel::Kind::recordingBar),
      [] { return new SolidWindow(kTarget); }, panels);
  design::HUDPanelSupport::applyFrame(*bar, {1300, h - 400, 240, 44});
  bar->window().orderFront(false);

  AreaScrims scrims{panels.captureExclusion()};
  scrims.show(area, screens.screens());
  pumpFor(800ms);

  const QImage shot = screen();
  const std::string saved = keep(shot, "area-recording");
  EXPECT_TRUE(near(shot.pixelColor(1420, 378), kTarget))
      << describe(shot.pixelColor(1420, 378)) << " the bar shows undimmed; " << saved;
  const BottomLeftOriginRect card = countdown->panel()->window().frame();
  const QPoint cardCentre(int(card.midX()), int(h - card.midY()));
  EXPECT_FALSE(near(shot.pixelColor(cardCentre), kDesktop) ||
               near(shot.pixelColor(cardCentre), QColor(0, 0, 0)))
      << describe(shot.pixelColor(cardCentre)) << " the card shows; " << saved;
  EXPECT_TRUE(near(shot.pixelColor(260, 200), kDesktop))
      << describe(shot.pixelColor(260, 200)) << " inside the area; " << saved;
  const double outside = lightLeft(shot, 1500, 900);
  EXPECT_LT(outside, 0.85) << "dimmed outside; " << saved;
  EXPECT_GT(outside, 0.2) << "not covered; " << saved;

  // A video of the area as the X server shows it: the desktop, no scrim.
  const std::string video = (scratch / "area.mkv").string();
  const std::string frame = (scratch / "area-frame.png").string();
  std::string ffmpeg;
  QImage recorded;
  // A loaded machine may keep x11grab from starting in time: asked again.
  for (int attempt = 0; attempt < 3 && recorded.isNull(); ++attempt) {
    ffmpeg = test::shellOutput(
        "ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -framerate 10 -video_size 700x500 "
        "-i " +
        gEnvironment->display()->name() + "+200,150 -frames:v 5 -c:v ffv1 " + video +
        " 2>&1 && ffmpeg -loglevel error -y -i " + video + " -frames:v 1 -update 1 " + frame +
        " 2>&1");
    recorded = QImage(QString::fromStdString(frame));
  }
  ASSERT_FALSE(recorded.isNull()) << "ffmpeg recorded the area: " << ffmpeg;
  EXPECT_TRUE(near(recorded.pixelColor(20, 20), kDesktop))
      << describe(recorded.pixelColor(20, 20)) << " in the video";
  EXPECT_TRUE(near(recorded.pixelColor(680, 480), kDesktop))
      << describe(recorded.pixelColor(680, 480)) << " in the video";

  scrims.remove();
  countdown->reset();
}

// A panel's rounded corners show the desktop beyond them, not the window's
// unpainted square.
TEST_P(DesktopSurfaces, APanelsCornersShowTheDesktopBeyondTheirRounding) {
  const double h = screenHeight();
  auto options = design::DSHUDPanel::options(design::DSHUDPanel::Kind::recordingBar);
  options.cornerRadius = 16;
  auto panel = design::makeHUDPanel(
      options, [] { return new SolidWindow(kTarget); }, panels);
  // Top-left (1300, 356), 240 × 44.
  design::HUDPanelSupport::applyFrame(*panel, {1300, h - 400, 240, 44});
  panel->window().orderFront(false);
  pumpFor(600ms);

  const QImage shot = screen();
  const std::string saved = keep(shot, "panel-corners");
  for (const QPoint corner :
       {QPoint(1300, 356), QPoint(1539, 356), QPoint(1300, 399), QPoint(1539, 399)}) {
    EXPECT_TRUE(near(shot.pixelColor(corner), kDesktop))
        << describe(shot.pixelColor(corner)) << " at " << corner.x() << "," << corner.y() << "; "
        << saved;
  }
  EXPECT_TRUE(near(shot.pixelColor(1420, 378), kTarget))
      << describe(shot.pixelColor(1420, 378)) << " the panel shows; " << saved;
  panel->window().orderOut();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopSurfaces, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithCompositor")
                                             : std::string("WithoutCompositor");
                         });

}  // namespace
}  // namespace quendix::hud
