#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "design/HUDContrast.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/AreaSelectorController.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/widgets/AreaToolbarView.h"
#include "recording_hud/widgets/CountdownCardView.h"
#include "recording_hud/widgets/QtBarScreens.h"
#include "recording_hud/widgets/SelectionCanvas.h"
#include "support/qt/PressCounter.h"
#include "support/qt/XDisplayTest.h"

// Real windows under Xvfb and openbox (scripts/with-test-env.sh), driven by
// xdotool.

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;

class AreaSelectorIntegrationTest : public test::XDisplayTest {
 protected:
  double screenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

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

TEST_F(AreaSelectorIntegrationTest, ADragAndReturnOnTheOverlayStartTheSelectedArea) {
  test::shellOutput("xdotool mousemove 960 540");
  std::optional<BottomLeftOriginRect> started;
  std::optional<std::uint32_t> startedOn;
  auto controller = AreaSelectorController::make(
      {*defaults, announcer, screens, qtAreaOverlays(theme.palette(), panels.captureExclusion()),
       areaToolbarWindows(panels), areaHintWindows(panels), [] { return std::nullopt; },
       [](auto&, auto&) {}, [] {}, [] {}, nullptr,
       [&](const BottomLeftOriginRect& r, std::uint32_t id) {
         started = r;
         startedOn = id;
       }});
  controller->begin();
  ASSERT_TRUE(pumpUntil([] {
    return test::shellOutput("xdotool getwindowfocus getwindowgeometry")
               .find("Geometry: 1920x1080") != std::string::npos;
  })) << "the overlay under the pointer takes the keyboard";

  test::shellOutput("xdotool mousemove 300 300 mousedown 1");
  pumpFor(100ms);
  test::shellOutput("xdotool mousemove 500 450");
  pumpFor(100ms);
  test::shellOutput("xdotool mousemove 700 600");
  pumpFor(100ms);
  test::shellOutput("xdotool mouseup 1");
  ASSERT_TRUE(pumpUntil([&] {
    return controller->selection() &&
           *controller->selection() == BottomLeftOriginRect{300, screenHeight() - 600, 400, 300};
  })) << (controller->selection() ? controller->selection()->y : -1);

  ASSERT_TRUE(controller->toolbarPanel());
  EXPECT_TRUE(controller->toolbarPanel()->window().isVisible());
  const BottomLeftOriginRect toolbar = controller->toolbarPanel()->window().frame();
  EXPECT_EQ(toolbar.maxY(), screenHeight() - 600 - 14) << "below the selection";

  test::shellOutput("xdotool key Return");
  ASSERT_TRUE(pumpUntil([&] { return started.has_value(); }));
  EXPECT_EQ(*started, (BottomLeftOriginRect{300, screenHeight() - 600, 400, 300}));
  EXPECT_EQ(startedOn, std::optional<std::uint32_t>(1));
  EXPECT_FALSE(controller->isActive());
}

TEST_F(AreaSelectorIntegrationTest, ClicksOutsideTheAreaPassThroughTheScrim) {
  test::PressCounter below(QStringLiteral("Below"));
  below.setGeometry(100, 100, 600, 400);
  below.show();
  const WId id = below.winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(id); }));

  test::shellOutput("xdotool mousemove 300 300 click 1");
  ASSERT_TRUE(pumpUntil([&] { return below.presses == 1; })) << "the window takes clicks";

  AreaScrims scrims{panels.captureExclusion()};
  scrims.show({1000, 100, 400, 300}, screens.screens());
  ASSERT_FALSE(scrims.windows().empty());
  const WId scrim = scrims.windows().front()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(scrim); }));
  pumpFor(200ms);

  test::shellOutput("xdotool mousemove 300 300 click 1");
  EXPECT_TRUE(pumpUntil([&] { return below.presses == 2; })) << "through the dimmed part";
  scrims.remove();
}

// A screen of the desktop in the panels' terms.
class OneScreen final : public design::Screens {
 public:
  explicit OneScreen(design::ScreenInfo s) : screen(s) {}
  std::vector<design::ScreenInfo> screens() const override { return {screen}; }
  Point pointerLocation() const override { return {}; }
  std::optional<design::ScreenInfo> keyWindowScreen() const override { return screen; }
  std::optional<design::ScreenInfo> mainScreen() const override { return screen; }
  design::ScreenInfo screen;
};

TEST_F(AreaSelectorIntegrationTest,
       TheCountdownCardIsKeyOverItsTargetAndTheOutlineLetsClicksThrough) {
  test::PressCounter below(QStringLiteral("Below"));
  below.setGeometry(50, 50, 1000, 800);
  below.show();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(below.winId()); }));

  const double h = screenHeight();
  OneScreen desktop({{0, 0, 1920, h}, {0, 0, 1920, h}});
  design::HUDPanelSupport support{options};
  options->setReduceMotion(true);
  std::vector<std::string> calls;
  auto controller = CountdownController::make(
      {announcer, desktop, countdownCardWindows(panels, [] { return true; }),
       qtOutlineWindows(panels), support, [] { return true; },
       [&] { calls.push_back("launcher"); }});
  // Top-left (100, 100), 800 × 600, in the panels' bottom-left terms.
  controller->show(
      3, std::nullopt, CountdownController::Target{{100, h - 700, 800, 600}},
      [&] { calls.push_back("cancel"); }, nullptr);
  ASSERT_TRUE(controller->panel() && controller->outline());
  const WId card = design::qtWindow(*controller->panel()).widget()->winId();
  ASSERT_TRUE(pumpUntil([&] { return test::isViewable(card); }));
  const BottomLeftOriginRect frame = controller->panel()->window().frame();
  EXPECT_EQ(frame.midX(), 500);
  EXPECT_NEAR(frame.midY(), h - 400, 1);
  EXPECT_TRUE(pumpUntil([&] {
    return std::strtoul(test::shellOutput("xdotool getactivewindow").c_str(), nullptr, 10) == card;
  })) << "the card takes the keyboard";

  test::shellOutput("xdotool key Escape");
  ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "launcher"}));
  EXPECT_FALSE(controller->outline());

  controller->show(3, std::nullopt, CountdownController::Target{{100, h - 700, 800, 600}}, nullptr,
                   nullptr);
  ASSERT_TRUE(pumpUntil([&] { return controller->outline()->isVisible(); }));
  pumpFor(300ms);
  test::shellOutput("xdotool mousemove 101 500 click 1");
  EXPECT_TRUE(pumpUntil([&] { return below.presses == 1; })) << "through the outline's stroke";
  controller->reset();
}

}  // namespace
}  // namespace quendix::hud
