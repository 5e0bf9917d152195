#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/DSWindowBox.h"
#include "design/panels/GeometryPrinters.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/PanelLevels.h"
#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/fake/FakeAppearance.h"

namespace quendix::design {
namespace {

using namespace std::chrono_literals;
using Anchor = HUDPanelSupport::Anchor;

class PanelSupportTest : public ::testing::Test {
 protected:
  // A panel over a fake window at `frame`, built the way the factory does.
  std::shared_ptr<DSHUDPanel> makePanel(BottomLeftOriginRect frame,
                                        DSHUDPanel::Kind kind = DSHUDPanel::Kind::launcher) {
    auto window = std::make_shared<FakePanelWindow>(frame);
    fake = window.get();
    auto panel = std::make_shared<DSHUDPanel>(window, DSHUDPanel::options(kind));
    window->frames.clear();
    return panel;
  }
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  HUDPanelSupport support{options};
  FakePanelWindow* fake = nullptr;
};

struct Owner final : PanelOwner {
  bool shown = false;
  bool wantsPanelShown() const override { return shown; }
};

TEST_F(PanelSupportTest, FitKeepsTheAnchoredEdgeInWholePoints) {
  struct Case {
    const char* name;
    Anchor anchor;
    Size fitting;
    BottomLeftOriginRect expected;
  };
  const Case cases[] = {
      {"top edge stays", Anchor::top, {200, 150}, {100, 450, 200, 150}},
      {"bottom edge stays", Anchor::bottom, {200, 150}, {100, 500, 200, 150}},
      {"centre stays", Anchor::center, {200, 150}, {100, 475, 200, 150}},
      {"centre, narrower", Anchor::center, {100, 100}, {150, 500, 100, 100}},
      // 500 + 100 − 150.4 = 449.6: the whole-point rectangle that holds it.
      {"fractional", Anchor::top, {200.2, 150.4}, {100, 449, 201, 151}},
      {"fractional centre", Anchor::center, {101, 101}, {149, 499, 102, 102}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto panel = makePanel({100, 500, 200, 100});
    fake->fitting = c.fitting;
    HUDPanelSupport::fit(*panel, c.anchor);
    EXPECT_EQ(fake->frame(), c.expected);
    EXPECT_EQ(fake->shadowInvalidations, 1);
  }
}

TEST_F(PanelSupportTest, FitIgnoresHalfAPointAndEmptyOrMissingContent) {
  struct Case {
    const char* name;
    std::optional<Size> fitting;
    bool refits;
  };
  const Case cases[] = {
      {"0.5 both ways", Size{200.5, 99.5}, false}, {"0.6 wider", Size{200.6, 100}, true},
      {"0.6 lower", Size{200, 99.4}, true},        {"zero width", Size{0, 150}, false},
      {"zero height", Size{250, 0}, false},        {"no content", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto panel = makePanel({100, 500, 200, 100});
    fake->fitting = c.fitting;
    HUDPanelSupport::fit(*panel, Anchor::top);
    EXPECT_EQ(!fake->frames.empty(), c.refits);
    if (!c.refits) {
      EXPECT_EQ(fake->frame(), (BottomLeftOriginRect{100, 500, 200, 100}));
    }
  }
}

TEST_F(PanelSupportTest, ClampMovesIntoTheAreaWithoutResizing) {
  const BottomLeftOriginRect area{1000, 0, 200, 400};
  struct Case {
    const char* name;
    BottomLeftOriginRect r;
    double margin;
    Point origin;
  };
  const Case cases[] = {
      {"inside", {1050, 100, 50, 50}, 8, {1050, 100}},
      {"past the left and bottom", {900, -30, 50, 50}, 8, {1008, 8}},
      {"past the right and top", {1190, 390, 50, 50}, 6, {1144, 344}},
      // Too wide: aligned with the right margin, its left edge outside.
      {"wider than the area", {1050, 100, 300, 50}, 8, {1200 - 308, 100}},
      {"higher than the area", {1050, 100, 50, 500}, 8, {1050, 400 - 508}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = HUDPanelSupport::clamp(c.r, area, c.margin);
    EXPECT_EQ((Point{out.x, out.y}), c.origin);
    EXPECT_EQ(out.size(), c.r.size());
  }
}

TEST_F(PanelSupportTest, PresentFadesInAndSlidesDownToTheTarget) {
  const BottomLeftOriginRect target{100, 500, 200, 100};
  for (double slide : {4.0, 0.0, -2.0}) {
    SCOPED_TRACE(slide);
    auto panel = makePanel(target);
    support.present(panel, true, slide);
    EXPECT_EQ(fake->orders, std::vector<std::string>{"front key"});
    if (slide > 0) {
      ASSERT_EQ(fake->frames.size(), 1u);
      EXPECT_EQ(fake->frames[0], (BottomLeftOriginRect{100, 504, 200, 100}));
    } else {
      EXPECT_TRUE(fake->frames.empty());
    }
    ASSERT_EQ(fake->animations.size(), 1u);
    EXPECT_EQ(fake->animations[0].duration, 0.2);
    EXPECT_EQ(fake->animations[0].alpha, 1.0);
    EXPECT_EQ(fake->animations[0].frame.has_value(), slide > 0);
    EXPECT_EQ(fake->frame(), target);
    EXPECT_EQ(fake->alpha(), 1);
  }
}

TEST_F(PanelSupportTest, ReduceMotionMakesEverythingSynchronous) {
  options->setReduceMotion(true);
  auto panel = makePanel({100, 500, 200, 100});
  support.present(panel, false, 4);
  EXPECT_TRUE(fake->animations.empty());
  EXPECT_TRUE(fake->frames.empty());
  EXPECT_EQ(fake->orders, std::vector<std::string>{"front"});
  EXPECT_EQ(fake->alpha(), 1);

  int completions = 0;
  support.dismiss(panel, [&] { ++completions; });
  EXPECT_FALSE(fake->isVisible());
  EXPECT_EQ(fake->alpha(), 1);
  EXPECT_EQ(completions, 1);

  auto owner = std::make_shared<Owner>();
  support.present(panel, false, 0);
  support.dismiss(panel, owner, [&] { ++completions; });
  EXPECT_FALSE(fake->isVisible());
  EXPECT_EQ(completions, 2);
  EXPECT_TRUE(fake->animations.empty());
}

TEST_F(PanelSupportTest, DismissOrdersOutWhenTheFadeEnds) {
  auto panel = makePanel({100, 500, 200, 100});
  support.present(panel, false, 0);
  int completions = 0;
  support.dismiss(panel, [&] { ++completions; });
  EXPECT_EQ(fake->animations.back().duration, 0.15);
  EXPECT_EQ(fake->alpha(), 0);
  advance(149ms);
  EXPECT_TRUE(fake->isVisible());
  EXPECT_EQ(completions, 0);
  advance(1ms);
  EXPECT_FALSE(fake->isVisible());
  EXPECT_EQ(fake->alpha(), 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(fake->frame(), (BottomLeftOriginRect{100, 500, 200, 100}));
}

TEST_F(PanelSupportTest, AnOwnerThatShowsThePanelAgainDuringTheFadeKeepsIt) {
  auto panel = makePanel({100, 500, 200, 100});
  auto owner = std::make_shared<Owner>();
  owner->shown = true;
  support.present(panel, true, 4);
  advance(1s);

  owner->shown = false;
  int completions = 0;
  support.dismiss(panel, owner, [&] { ++completions; });
  advance(100ms);
  owner->shown = true;
  support.present(panel, true, 4);
  advance(50ms);
  EXPECT_TRUE(fake->isVisible());
  EXPECT_EQ(fake->alpha(), 1);
  EXPECT_EQ(completions, 0);
  advance(1s);
  EXPECT_TRUE(fake->isVisible());
  EXPECT_EQ(completions, 0);
}

TEST_F(PanelSupportTest, AnOwnerGoneBeforeTheFadeEndsLeavesThePanelIn) {
  auto panel = makePanel({100, 500, 200, 100});
  support.present(panel, false, 0);
  auto owner = std::make_shared<Owner>();
  int completions = 0;
  support.dismiss(panel, owner, [&] { ++completions; });
  owner.reset();
  advance(150ms);
  EXPECT_TRUE(fake->isVisible());
  EXPECT_EQ(fake->alpha(), 1);
  EXPECT_EQ(completions, 0);
}

TEST_F(PanelSupportTest, APanelReleasedDuringItsFadeIsLeftAlone) {
  auto panel = makePanel({100, 500, 200, 100});
  int completions = 0;
  support.dismiss(panel, [&] { ++completions; });
  panel.reset();
  advance(150ms);
  EXPECT_EQ(completions, 0);
}

TEST_F(PanelSupportTest, MakeSizesSelfSizingPanelsFromTheirContent) {
  std::vector<DSHUDPanel::WindowSettings> madeWith;
  FakePanelWindow* made = nullptr;
  auto factory = [&](const DSHUDPanel::WindowSettings& settings) {
    madeWith.push_back(settings);
    auto window = std::make_shared<FakePanelWindow>(settings.initialFrame);
    window->fitting = Size{240, 90};
    made = window.get();
    return window;
  };
  auto launcher = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::launcher), factory);
  EXPECT_EQ(madeWith.back().initialFrame, (BottomLeftOriginRect{0, 0, 100, 100}));
  EXPECT_FALSE(madeWith.back().surfaceFills);
  EXPECT_EQ(made->frame().size(), (Size{240, 90}));
  EXPECT_FALSE(made->isVisible());

  auto notes = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::speakerNotes), factory);
  EXPECT_EQ(madeWith.back().initialFrame, (BottomLeftOriginRect{0, 0, 320, 380}));
  EXPECT_TRUE(madeWith.back().surfaceFills);
  EXPECT_TRUE(madeWith.back().movable);
  EXPECT_EQ(made->frame().size(), (Size{320, 380}));
}

TEST_F(PanelSupportTest, AContentSizeChangeIsReportedOnceOnTheNextTurn) {
  FakePanelWindow* window = nullptr;
  auto panel = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::uploadNotice),
                                [&](const auto& settings) {
                                  auto w = std::make_shared<FakePanelWindow>(settings.initialFrame);
                                  w->fitting = Size{200, 100};
                                  window = w.get();
                                  return w;
                                });
  window->setFrame({100, 500, 200, 100});
  window->frames.clear();

  // The first layout always reports; the size already fits, so nothing moves.
  window->layOut(Size{200, 100});
  EXPECT_EQ(panel->reportedSize(), (Size{200, 100}));
  loop.runPending();
  EXPECT_TRUE(window->frames.empty());

  window->layOut(Size{200, 100});
  window->layOut(Size{200, 150});
  EXPECT_TRUE(window->frames.empty()) << "never inside the layout pass";
  loop.runPending();
  ASSERT_EQ(window->frames.size(), 1u);
  EXPECT_EQ(window->frame(), (BottomLeftOriginRect{100, 450, 200, 150}));

  // An owner's callback replaces the refit.
  int reports = 0;
  panel->onContentSizeChange = [&] { ++reports; };
  window->layOut(Size{200, 150});
  window->layOut(Size{260, 150});
  loop.runPending();
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(window->frames.size(), 1u);
}

TEST_F(PanelSupportTest, APanelThatIsNotSelfSizingIsNeverRefitted) {
  FakePanelWindow* window = nullptr;
  auto panel = DSHUDPanel::make(DSHUDPanel::options(DSHUDPanel::Kind::speakerNotes),
                                [&](const auto& settings) {
                                  auto w = std::make_shared<FakePanelWindow>(settings.initialFrame);
                                  window = w.get();
                                  return w;
                                });
  window->frames.clear();
  window->layOut(Size{500, 500});
  loop.runPending();
  EXPECT_TRUE(window->frames.empty());
  EXPECT_EQ(window->frame().size(), (Size{320, 380}));
}

TEST_F(PanelSupportTest, DragRoundsHalvesAwayFromZero) {
  struct Case {
    const char* name;
    Point pointer;
    Point origin;
  };
  // The drag starts with the pointer at (500, 500) and the window at (0, 0).
  const Case cases[] = {
      {"right and up", {510.5, 510.5}, {11, 11}},
      {"left and down", {489.5, 489.5}, {-11, -11}},
      {"a little", {500.4, 499.6}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<FakePanelWindow>(BottomLeftOriginRect{0, 0, 80, 40});
    DSWindowBox box;
    box.window = window;
    // The gesture began 3 points right and 3 down from the press.
    box.drag({3, 3}, {503, 497});
    ASSERT_TRUE(box.start.has_value());
    EXPECT_EQ(box.start->mouse, (Point{500, 500}));
    box.drag({0, 0}, c.pointer);
    EXPECT_EQ((Point{window->frame().x, window->frame().y}), c.origin);
    EXPECT_EQ(window->frame().size(), (Size{80, 40}));
    box.end();
    EXPECT_FALSE(box.start.has_value());
  }
}

TEST_F(PanelSupportTest, ADragNeedsThreePointsAndAWindow) {
  EXPECT_FALSE(DSWindowBox::gestureTranslation({10, 10}, {12, 12}).has_value());
  EXPECT_EQ(DSWindowBox::gestureTranslation({10, 10}, {13, 10}), (Point{3, 0}));

  DSWindowBox box;
  {
    auto window = std::make_shared<FakePanelWindow>(BottomLeftOriginRect{0, 0, 80, 40});
    box.window = window;
  }
  box.drag({5, 0}, {100, 100});
  EXPECT_FALSE(box.start.has_value());
}

TEST(PlacementGeometryTest, FlipsAgainstTheFirstScreensHeight) {
  // A window 100 below the top of a 1080-high first screen, 200 high.
  const Rect topLeft{30, 100, 300, 200};
  const BottomLeftOriginRect bottomLeft = flipped(topLeft, 1080);
  EXPECT_EQ(bottomLeft, (BottomLeftOriginRect{30, 780, 300, 200}));
  EXPECT_EQ(flipped(bottomLeft, 1080), topLeft);
  EXPECT_EQ(flippedPoint({5, 1080}, 1080), (Point{5, 0}));
  // Above the first screen (a taller second one) the y is negative.
  EXPECT_EQ(flipped(BottomLeftOriginRect{0, 1100, 10, 10}, 1080), (Rect{0, -30, 10, 10}));
}

TEST(PanelLevelsTest, StacksByLevelThenByLastOrderedFront) {
  PanelLevels levels;
  levels.add(1, DSHUDPanel::statusBarLevel);
  levels.add(2, DSHUDPanel::floatingLevel);
  levels.add(3, DSHUDPanel::aboveStatusBarLevel);
  levels.add(4, DSHUDPanel::floatingLevel);
  EXPECT_EQ(levels.stackingOrder(), (std::vector<PanelLevels::WindowId>{2, 4, 1, 3}));
  levels.orderedFront(2);
  levels.add(5, 26);
  EXPECT_EQ(levels.stackingOrder(), (std::vector<PanelLevels::WindowId>{4, 2, 1, 5, 3}));
  levels.setLevel(3, DSHUDPanel::floatingLevel);
  levels.remove(1);
  EXPECT_EQ(levels.stackingOrder(), (std::vector<PanelLevels::WindowId>{3, 4, 2, 5}));
}

}  // namespace
}  // namespace quendix::design
