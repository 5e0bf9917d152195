#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeBarScreens.h"
#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/UserDefaults.h"
#include "recording_hud/AreaSelectorController.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix::hud {
namespace {

using design::FakePanelWindow;
using R = BottomLeftOriginRect;

// What an overlay was told, kept by the test: the controller releases its
// overlays when it closes them.
struct OverlayRecord {
  SelectionCanvasState state;
  bool shown = false;
  bool isKey = false;
  bool closed = false;
  AreaOverlay::Events events;
};

struct FakeOverlay final : AreaOverlay {
  explicit FakeOverlay(std::shared_ptr<OverlayRecord> r) : record(std::move(r)) {}
  void setState(const SelectionCanvasState& s) override { record->state = s; }
  void show(bool key) override {
    record->shown = true;
    record->isKey = key;
  }
  void close() override { record->closed = true; }
  std::shared_ptr<OverlayRecord> record;
};

// A 1440 × 900 display with its panel at the top, and a 1920 × 1080 one to
// its right.
class AreaSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screens.all = {
        {{0, 0, 1440, 900}, {0, 0, 1440, 875}, 1, "UUID-A"},
        {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 2, "UUID-B"},
    };
    screens.pointer = {700, 400};
    auto windows = [](std::vector<FakePanelWindow*>& made, Size fitting) {
      return [&made, fitting](const design::DSHUDPanel::WindowSettings& settings) {
        auto window = std::make_shared<FakePanelWindow>(settings.initialFrame);
        window->fitting = fitting;
        made.push_back(window.get());
        return window;
      };
    };
    controller = AreaSelectorController::make(
        {*defaults, announcer, screens,
         [this](const BarScreen&, AreaOverlay::Events events) {
           auto record = std::make_shared<OverlayRecord>();
           record->events = std::move(events);
           overlays.push_back(record);
           return std::make_unique<FakeOverlay>(record);
         },
         [toolbar = windows(toolbars, {500, 44})](const design::DSHUDPanel::WindowSettings& s,
                                                  AreaToolbarModel&) { return toolbar(s); },
         windows(hints, {300, 28}),
         [this] { return remembered; },
         [this](const R& r, const std::string& uuid) { rememberedCalls.emplace_back(r, uuid); },
         [this] { calls.push_back("launcher"); }, [this] { calls.push_back("hideLauncher"); },
         [this] { calls.push_back("dismissCards"); },
         [this](const R& r, std::uint32_t id) {
           started = r;
           startedOn = id;
           calls.push_back("start");
         }});
    controller->begin();
  }

  const BarScreen& a() { return screens.all[0]; }
  const BarScreen& b() { return screens.all[1]; }
  void click(Point p, const BarScreen& s) {
    controller->mouseDown(p, s);
    controller->mouseUp();
  }
  void drag(Point from, Point to, const BarScreen& s) {
    controller->mouseDown(from, s);
    controller->mouseDragged(to);
  }

  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  FakeBarScreens screens;
  std::vector<std::shared_ptr<OverlayRecord>> overlays;
  std::vector<FakePanelWindow*> toolbars;
  std::vector<FakePanelWindow*> hints;
  std::optional<std::pair<R, std::string>> remembered;
  std::vector<std::pair<R, std::string>> rememberedCalls;
  std::vector<std::string> calls;
  std::optional<R> started;
  std::optional<std::uint32_t> startedOn;
  std::shared_ptr<AreaSelectorController> controller;
};

TEST_F(AreaSelectorTest, OpeningCoversEveryDisplayDimmedWithTheKeyUnderThePointer) {
  ASSERT_EQ(overlays.size(), 2U);
  EXPECT_TRUE(overlays[0]->shown && overlays[0]->isKey);
  EXPECT_TRUE(overlays[1]->shown && !overlays[1]->isKey);
  EXPECT_EQ(overlays[0]->state.cutout, std::nullopt);
  EXPECT_TRUE(toolbars.empty()) << "no toolbar before the first selection";
  EXPECT_FALSE(controller->selection());

  controller->cancel();
  EXPECT_TRUE(overlays[0]->closed && overlays[1]->closed);
  EXPECT_TRUE(controller->keyDown(AreaKey::escape, false)) << "consumed while inactive";
  EXPECT_TRUE(calls.empty());
}

TEST_F(AreaSelectorTest, GestureTable) {
  struct Case {
    const char* name;
    std::function<void()> gesture;
    R selection;
  };
  const std::vector<Case> cases = {
      {"a click", [&] { click({300, 200}, a()); }, {300, 200, 160, 90}},
      {"a click near the top-right corner", [&] { click({1430, 895}, a()); },
       {1280, 810, 160, 90}},
      {"a drag past the edge, onto the next display",
       [&] { drag({100, 100}, {2600, 1000}, a()); }, {100, 100, 1340, 800}},
      {"a drag up and left", [&] { drag({500, 500}, {200, 300}, a()); }, {200, 300, 300, 200}},
      {"a move stops at the edge",
       [&] {
         drag({100, 100}, {500, 400}, a());
         drag({300, 250}, {-500, 250}, a());
       },
       {0, 100, 400, 300}},
      {"within 8 px a handle beats a move",
       [&] {
         drag({100, 100}, {500, 400}, a());
         drag({105, 395}, {600, 50}, a());
       },
       {500, 50, 100, 50}},
      {"a side handle changes one dimension",
       [&] {
         drag({100, 100}, {500, 400}, a());
         drag({500, 250}, {700, 10}, a());
       },
       {100, 100, 600, 300}},
      {"a small release grows to the minimum",
       [&] {
         drag({100, 100}, {500, 400}, a());
         drag({500, 400}, {130, 120}, a());
         controller->mouseUp();
       },
       {100, 100, 160, 90}},
      {"nudges of 1 and 10",
       [&] {
         click({300, 200}, a());
         controller->keyDown(AreaKey::right, false);
         controller->keyDown(AreaKey::up, true);
         controller->keyDown(AreaKey::left, true);
         controller->keyDown(AreaKey::down, false);
       },
       {291, 209, 160, 90}},
      {"nudges stop at the edge",
       [&] {
         click({1280, 810}, a());
         controller->keyDown(AreaKey::right, true);
         controller->keyDown(AreaKey::up, true);
       },
       {1280, 810, 160, 90}},
      {"Ctrl+A takes the display under the pointer",
       [&] { controller->keyDown(AreaKey::selectAll, false); }, {0, 0, 1440, 900}},
      {"Ctrl+A takes the selection's display",
       [&] {
         click({2000, 500}, b());
         controller->keyDown(AreaKey::selectAll, false);
       },
       {1440, 0, 1920, 1080}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller->begin();
    c.gesture();
    ASSERT_TRUE(controller->selection());
    EXPECT_EQ(*controller->selection(), c.selection);
  }
}

TEST_F(AreaSelectorTest, ANewSelectionOnAnotherDisplayTakesTheCutoutWithIt) {
  drag({100, 100}, {500, 400}, a());
  EXPECT_EQ(overlays[0]->state.cutout, (std::optional<R>(R{100, 100, 400, 300})));
  EXPECT_EQ(overlays[0]->state.sizeLabel, std::optional<std::string>(sizeText(400, 300)));
  drag({1500, 100}, {1700.5, 300.25}, b());
  EXPECT_EQ(overlays[0]->state.cutout, std::nullopt);
  EXPECT_EQ(overlays[0]->state.sizeLabel, std::nullopt);
  EXPECT_EQ(overlays[1]->state.cutout, (std::optional<R>(R{60, 100, 200.5, 200.25})))
      << "in the display's own coordinates";
  EXPECT_EQ(overlays[1]->state.sizeLabel, std::optional<std::string>(sizeText(200, 200)));
  controller->mouseDown({1800, 800}, b());
  EXPECT_EQ(overlays[1]->state.cutout, std::nullopt) << "no cutout at size 0";
}

TEST_F(AreaSelectorTest, PresetsAreCappedPerAxisAndAnnounced) {
  controller->applyPreset(AreaPreset::hd1080);
  EXPECT_EQ(*controller->selection(), (R{0, 0, 1440, 900}));
  ASSERT_FALSE(announcer.entries().empty());
  EXPECT_EQ(announcer.entries().back().text, "Selected area 1440 by 900");
  controller->applyPreset(AreaPreset::hd720);
  EXPECT_EQ(*controller->selection(), (R{80, 90, 1280, 720})) << "centred on the selection";
}

TEST_F(AreaSelectorTest, StartNeedsTheMinimumAndRecordsEvenWholePoints) {
  drag({100, 100}, {259, 300}, a());
  EXPECT_TRUE(controller->keyDown(AreaKey::returnKey, false));
  EXPECT_TRUE(controller->isActive()) << "159 wide: ignored";
  EXPECT_FALSE(started);

  drag({10.5, 20.5}, {1011.9, 722.1}, a());
  ASSERT_NEAR(controller->selection()->width, 1001.4, 1e-9);
  ASSERT_NEAR(controller->selection()->height, 701.6, 1e-9);
  controller->keyDown(AreaKey::enter, false);
  EXPECT_EQ(started, (std::optional<R>(R{11, 21, 1000, 702})));
  EXPECT_EQ(startedOn, std::optional<std::uint32_t>(1));
  EXPECT_EQ(rememberedCalls, (std::vector<std::pair<R, std::string>>{{{11, 21, 1000, 702}, "UUID-A"}}));
  EXPECT_EQ(defaults->stringForKey("launcherCaptureMode"), std::optional<std::string>("area"));
  EXPECT_EQ(calls, (std::vector<std::string>{"dismissCards", "hideLauncher", "start"}));
  EXPECT_FALSE(controller->isActive());
  EXPECT_TRUE(overlays[0]->closed);
  EXPECT_FALSE(toolbars.back()->isVisible());
}

TEST_F(AreaSelectorTest, ToolbarBelowAboveOrInsideAndHiddenWhenNarrow) {
  struct Case {
    R selection;
    std::optional<Point> toolbar;
  };
  const Case cases[] = {
      {{100, 300, 400, 300}, Point{99, 242}},   // below, aligned with the outline
      {{100, 0, 400, 300}, Point{99, 338}},     // no room below: 38 above
      {{0, 0, 1440, 875}, Point{8, 14}},        // no room either: inside
      {{1200, 300, 200, 200}, Point{932, 242}},  // kept 8 inside the right edge
      {{100, 300, 79, 300}, std::nullopt},
      {{100, 300, 80, 300}, Point{99, 242}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection.x + c.selection.width);
    controller->begin();
    drag({c.selection.minX(), c.selection.minY()}, {c.selection.maxX(), c.selection.maxY()}, a());
    if (!c.toolbar) {
      EXPECT_TRUE(toolbars.empty() || !toolbars.back()->isVisible());
      EXPECT_TRUE(hints.empty() || !hints.back()->isVisible());
      continue;
    }
    ASSERT_FALSE(toolbars.empty());
    EXPECT_TRUE(toolbars.back()->isVisible());
    EXPECT_EQ(toolbars.back()->frame(), (R{c.toolbar->x, c.toolbar->y, 500, 44}));
    EXPECT_EQ(hints.back()->frame(), (R{1124, 837, 300, 28}));
  }
  EXPECT_EQ(toolbars.size(), 1U) << "made once and kept";
}

TEST_F(AreaSelectorTest, TheRememberedAreaOpensSelectedWhenItsDisplayHoldsIt) {
  remembered = {{1500, 100, 400, 300}, "UUID-B"};
  controller->begin();
  EXPECT_EQ(controller->selection(), (std::optional<R>(R{1500, 100, 400, 300})));
  remembered = {{1300, 100, 400, 300}, "UUID-A"};  // runs off its display
  controller->begin();
  EXPECT_EQ(controller->selection(), std::nullopt);
  remembered = {{100, 100, 400, 300}, "UUID-GONE"};
  controller->begin();
  EXPECT_EQ(controller->selection(), std::nullopt);
}

TEST_F(AreaSelectorTest, ToolbarCancelReopensTheLauncher) {
  click({300, 200}, a());
  controller->toolbar().onCancel();
  EXPECT_FALSE(controller->isActive());
  EXPECT_EQ(calls, (std::vector<std::string>{"launcher"}));
  controller->toolbar().onPreset(AreaPreset::square);
  EXPECT_FALSE(controller->isActive()) << "a preset does not reopen it";
}

TEST(AreaSelectionTest, HandlesAndPresets) {
  const auto points = handlePoints({10, 20, 100, 50});
  EXPECT_EQ(points[0], (Point{10, 70}));
  EXPECT_EQ(points[4], (Point{110, 20}));
  EXPECT_EQ(points[7], (Point{10, 45}));
  EXPECT_EQ(areaHandle(7), std::optional<AreaHandle>(AreaHandle::left));
  EXPECT_EQ(areaHandle(8), std::nullopt);

  EXPECT_TRUE(toolbar::isSelected(AreaPreset::hd1080, {1920.6, 1080.2}));
  EXPECT_FALSE(toolbar::isSelected(AreaPreset::hd1080, {1919, 1080}));
  struct Fit {
    AreaPreset preset;
    Size screen;
    bool fits;
  };
  for (const Fit f : {Fit{AreaPreset::hd1080, {1440, 900}, false},
                      Fit{AreaPreset::square, {1440, 900}, false},
                      Fit{AreaPreset::hd720, {1440, 900}, true},
                      Fit{AreaPreset::wide1440, {1440, 900}, true},
                      Fit{AreaPreset::square, {0, 0}, true}}) {
    EXPECT_EQ(toolbar::fits(f.preset, f.screen), f.fits) << presetSize(f.preset).width;
  }
  EXPECT_EQ(toolbar::accessibilityLabel({1001.9, 700.2}), "Selected area 1001 by 700");
  EXPECT_STREQ(toolbar::hintText,
               "Drag to draw · arrows nudge 1 pt · Shift 10 pt · Ctrl+A whole display");
}

}  // namespace
}  // namespace quendix::hud
