#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "launcher/FakeWindowListSource.h"
#include "recording_hud/WindowTarget.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;
using launcher::OnScreenWindow;
using launcher::WindowRecord;

constexpr pid_t kOwnPID = 4242;

WindowRecord record(std::int64_t number, Rect bounds, std::string title = "Notes",
                    std::int64_t pid = 100) {
  WindowRecord r;
  r.layer = 0;
  r.ownerPID = pid;
  r.number = number;
  r.bounds = bounds;
  r.title = std::move(title);
  r.isOnScreen = true;
  r.alpha = 1.0;
  r.ownerName = "Editor";
  return r;
}

// What the controller asked of one scrim.
struct ScrimLog {
  TargetScreen screen;
  int contentChanges = 0;
  std::optional<BottomLeftOriginRect> target;
  std::vector<BottomLeftOriginRect> occluders;
  bool shown = false;
};

class FakeScrim final : public HighlightScrim {
 public:
  explicit FakeScrim(std::shared_ptr<ScrimLog> log) : log_(std::move(log)) {}
  void setContent(const design::HUDPalette&, const std::optional<BottomLeftOriginRect>& target,
                  const std::vector<BottomLeftOriginRect>& occluders) override {
    ++log_->contentChanges;
    log_->target = target;
    log_->occluders = occluders;
  }
  void orderFront() override { log_->shown = true; }
  void orderOut() override { log_->shown = false; }

 private:
  std::shared_ptr<ScrimLog> log_;
};

struct LabelLog {
  std::optional<Point> origin;
  bool shown = false;
};

class FakeLabel final : public TargetLabelPanel {
 public:
  explicit FakeLabel(std::shared_ptr<LabelLog> log) : log_(std::move(log)) {}
  Size fitToContent() override { return {300, 34}; }
  void setOrigin(Point origin) override { log_->origin = origin; }
  void orderFront() override { log_->shown = true; }
  void orderOut() override { log_->shown = false; }

 private:
  std::shared_ptr<LabelLog> log_;
};

class WindowTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source->next.ownPID = kOwnPID;
    source->next.records = {record(7, {100, 75, 800, 600})};
    WindowTargetController::Ports ports;
    ports.windows = source;
    ports.screens = [this] { return screens; };
    ports.screenUnderMouse = [this] { return std::optional<TargetScreen>(screens.front()); };
    ports.palette = [] { return design::HUDPalette::light(); };
    ports.makeScrim = [this](const TargetScreen& screen) {
      auto log = std::make_shared<ScrimLog>();
      log->screen = screen;
      scrims.push_back(log);
      return std::make_unique<FakeScrim>(log);
    };
    ports.makeLabel = [this](WindowTargetLabelModel&) {
      ++labelsMade;
      return std::make_unique<FakeLabel>(label);
    };
    ports.raise = [this](const OnScreenWindow& w) {
      calls.push_back("raise " + std::to_string(w.id));
    };
    ports.resize = [this](const OnScreenWindow&, const std::string& key,
                          std::function<void(TargetResizeOutcome)> done) {
      calls.push_back("resize " + key);
      done(resizeOutcome);
    };
    ports.orderLauncherFront = [this](bool key) {
      calls.push_back(key ? "launcher key" : "launcher front");
    };
    ports.announcer = &announcer;
    ports.defaults = defaults.get();
    controller = WindowTargetController::make(std::move(ports));
    controller->onTargetGone = [this] { ++gone; };
    controller->onTargetChanged = [this](const OnScreenWindow& w) { changed.push_back(w); };
  }

  OnScreenWindow chosen(std::uint32_t id = 7) {
    const auto w = readOnScreenWindow(source->next, id, *source);
    EXPECT_TRUE(w);
    return *w;
  }
  void tick() {
    clock.advance(200ms);
    loop.runPending();
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::shared_ptr<test::FakeWindowListSource> source =
      std::make_shared<test::FakeWindowListSource>();
  std::vector<TargetScreen> screens{
      {{0, 0, 1440, 900}, {0, 0, 1440, 875}},
      {{1440, 0, 1920, 1080}, {1440, 40, 1920, 1040}},
  };
  std::vector<std::shared_ptr<ScrimLog>> scrims;
  std::shared_ptr<LabelLog> label = std::make_shared<LabelLog>();
  int labelsMade = 0;
  std::vector<std::string> calls;
  TargetResizeOutcome resizeOutcome = TargetResizeOutcome::resized;
  design::RecordingAnnouncer announcer;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<WindowTargetController> controller;
  int gone = 0;
  std::vector<OnScreenWindow> changed;
};

TEST_F(WindowTargetTest, ShowDimsEveryScreenAroundTheWindowAndPlacesTheLabel) {
  controller->show(chosen(), false);

  ASSERT_EQ(scrims.size(), 2u);
  EXPECT_TRUE(scrims[0]->shown && scrims[1]->shown && label->shown);
  // (100, 75, 800, 600) below a 900-high first screen: y up from 225.
  EXPECT_EQ(scrims[0]->target, (BottomLeftOriginRect{100, 225, 800, 600}));
  EXPECT_EQ(scrims[1]->target, (BottomLeftOriginRect{-1340, 225, 800, 600}));
  EXPECT_EQ(label->origin, (Point{97, 833}));
  EXPECT_EQ(controller->label().appName.value(), "Editor");
  EXPECT_EQ(controller->label().title.value(), "Notes");
  EXPECT_TRUE(controller->isFollowing());
  EXPECT_EQ(calls, (std::vector<std::string>{"launcher front"}));
}

TEST_F(WindowTargetTest, FollowsMovesResizesTitlesAndTheWindowGoingAway) {
  controller->show(chosen(), false);
  const int drawn = scrims[0]->contentChanges;

  tick();
  EXPECT_EQ(scrims[0]->contentChanges, drawn) << "a window standing still costs no drawing";

  source->next.records = {record(7, {300, 75, 800, 600})};
  tick();
  EXPECT_EQ(scrims[0]->target, (BottomLeftOriginRect{300, 225, 800, 600}));
  EXPECT_EQ(label->origin, (Point{297, 833}));
  EXPECT_TRUE(changed.empty()) << "a move re-lays without a callback";

  source->next.records = {record(7, {300, 75, 1000, 600})};
  tick();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed.back().frame.width, 1000);

  source->next.records = {record(7, {300, 75, 1000, 600}, "Draft 2")};
  tick();
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(controller->label().title.value(), "Draft 2");

  auto hidden = record(7, {300, 75, 1000, 600});
  hidden.isOnScreen = false;
  source->next.records = {hidden};
  tick();
  tick();
  EXPECT_EQ(gone, 1);
  EXPECT_FALSE(controller->target());
  EXPECT_FALSE(controller->isFollowing());
  EXPECT_FALSE(scrims[0]->shown || scrims[1]->shown || label->shown);
  EXPECT_EQ(changed.size(), 2u);
}

TEST_F(WindowTargetTest, WindowsInFrontRelayWithoutACallback) {
  controller->show(chosen(), false);
  source->next.records = {record(9, {50, 50, 200, 200}, "Chat", 101),
                          record(7, {100, 75, 800, 600})};
  tick();
  EXPECT_EQ(scrims[0]->occluders, (std::vector<BottomLeftOriginRect>{{50, 650, 200, 200}}));
  EXPECT_TRUE(changed.empty());
}

TEST(WindowTargetOccluders, OnlyNormalVisibleWindowsOfOtherProgramsInFrontCount) {
  struct Case {
    const char* name;
    std::function<void(WindowRecord&)> change;
    bool counts;
  };
  const Case cases[] = {
      {"normal window", [](WindowRecord&) {}, true},
      {"no layer", [](WindowRecord& r) { r.layer.reset(); }, false},
      {"raised layer", [](WindowRecord& r) { r.layer = 3; }, false},
      {"own panel", [](WindowRecord& r) { r.ownerPID = kOwnPID; }, false},
      {"no owner", [](WindowRecord& r) { r.ownerPID.reset(); }, true},
      {"owner beyond 32 bits", [](WindowRecord& r) { r.ownerPID = (1LL << 32) + kOwnPID; }, true},
      {"alpha 0.01", [](WindowRecord& r) { r.alpha = 0.01; }, false},
      {"alpha 0.02", [](WindowRecord& r) { r.alpha = 0.02; }, true},
      {"no alpha", [](WindowRecord& r) { r.alpha.reset(); }, true},
      {"1 point wide",
       [](WindowRecord& r) {
         r.bounds = Rect{0, 0, 1, 300};
       },
       false},
      {"1 point high",
       [](WindowRecord& r) {
         r.bounds = Rect{0, 0, 300, 1};
       },
       false},
      {"no bounds", [](WindowRecord& r) { r.bounds.reset(); }, false},
  };
  for (const auto& c : cases) {
    auto r = record(9, {0, 0, 300, 300}, "Other", 101);
    c.change(r);
    EXPECT_EQ(isOccluder(r, kOwnPID), c.counts) << c.name;
  }

  launcher::WindowListSnapshot snapshot;
  snapshot.ownPID = kOwnPID;
  auto minimised = record(8, {0, 0, 300, 300});
  minimised.isOnScreen = false;
  snapshot.records = {record(9, {0, 0, 300, 300}), minimised, record(7, {10, 10, 50, 50}),
                      record(6, {5, 5, 300, 300})};
  EXPECT_EQ(occluderRects(snapshot, 7), (std::vector<Rect>{{0, 0, 300, 300}}))
      << "in front and on screen only";
  EXPECT_TRUE(occluderRects(snapshot, 99).empty()) << "an unlisted window";
}

TEST(WindowTargetRecord, ReadsTheWindowOrNothing) {
  test::FakeWindowListSource source;
  launcher::RunningApplication app;
  app.bundleID = "org.example.editor";
  app.localizedName = "Example Editor";
  source.applications[100] = app;
  launcher::WindowListSnapshot snapshot;
  auto unnamed = record(7, {1, 2, 3, 4}, "T");
  unnamed.ownerName.reset();
  unnamed.title.reset();
  auto orphan = record(8, {1, 2, 3, 4}, "T", 555);
  orphan.ownerName.reset();
  auto offScreen = record(9, {1, 2, 3, 4});
  offScreen.isOnScreen = false;
  auto noOwner = record(10, {1, 2, 3, 4});
  noOwner.ownerPID.reset();
  snapshot.records = {unnamed, orphan, offScreen, noOwner};

  const auto w = readOnScreenWindow(snapshot, 7, source);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->appName, "Example Editor");
  EXPECT_EQ(w->bundleID, "org.example.editor");
  EXPECT_EQ(w->title, "");
  EXPECT_EQ(w->frame, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(readOnScreenWindow(snapshot, 8, source)->appName, "Window");
  EXPECT_FALSE(readOnScreenWindow(snapshot, 9, source));
  EXPECT_FALSE(readOnScreenWindow(snapshot, 10, source));
  EXPECT_FALSE(readOnScreenWindow(snapshot, 11, source));
  source.next = snapshot;
  EXPECT_EQ(readOnScreenWindow(source, 7), w) << "from a fresh listing";
}

TEST_F(WindowTargetTest, OriginalSizeIsTheSizeWhenTheWindowWasChosen) {
  source->next.records = {record(7, {100, 75, 800, 600}), record(8, {0, 0, 640, 480})};
  controller->show(chosen(7), false);
  EXPECT_EQ(controller->originalSize(), (Size{800, 600}));
  controller->show(chosen(8), false);
  EXPECT_EQ(controller->originalSize(), (Size{640, 480}));

  source->next.records = {record(7, {100, 75, 800, 600}), record(8, {0, 0, 1280, 720})};
  controller->show(chosen(8), false);
  EXPECT_EQ(controller->originalSize(), (Size{640, 480})) << "the same window again";
  EXPECT_EQ(scrims.size(), 2u) << "scrims are reused while highlighting";

  controller->clear();
  controller->show(chosen(8), false);
  EXPECT_EQ(controller->originalSize(), (Size{1280, 720}));
  EXPECT_EQ(scrims.size(), 4u);
  EXPECT_EQ(labelsMade, 1);
}

TEST(WindowTargetFit, LargestEvenSizeWithinNinetyPercent) {
  struct Case {
    Size visible;
    double aspect;
    Size fit;
  };
  const Case cases[] = {
      {{1440, 875}, 16.0 / 9.0, {1296, 728}},
      {{1440, 875}, 4.0 / 3.0, {1048, 786}},
      {{1920, 1055}, 16.0 / 9.0, {1686, 948}},
      {{1920, 1055}, 4.0 / 3.0, {1264, 948}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitSize(c.aspect, c.visible), c.fit) << c.visible.width << "x" << c.visible.height;
  }
}

TEST(WindowTargetLabelPlacement, AboveElseBelowElseInside) {
  const TargetScreen screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
  const Size size{300, 34};
  EXPECT_EQ(labelOrigin({100, 100, 800, 600}, size, {}, screen), (Point{97, 708}));
  EXPECT_EQ(labelOrigin({100, 300, 800, 560}, size, {}, screen), (Point{97, 258}));
  EXPECT_EQ(labelOrigin({0, 0, 1440, 875}, size, {}, screen), (Point{8, 803}));

  const BottomLeftOriginRect overAbove{0, 700, 1440, 100};
  const BottomLeftOriginRect overBelow{0, 0, 1440, 99};
  const BottomLeftOriginRect overInside{100, 600, 400, 100};
  EXPECT_EQ(labelOrigin({100, 100, 800, 600}, size, {overAbove}, screen), (Point{97, 58}));
  EXPECT_EQ(labelOrigin({100, 100, 800, 600}, size, {overAbove, overBelow}, screen),
            (Point{108, 628}));
  EXPECT_EQ(labelOrigin({100, 100, 800, 600}, size, {overAbove, overBelow, overInside}, screen),
            (Point{108, 628}))
      << "all covered: the inside spot, though it overlaps";
  EXPECT_EQ(labelOrigin({100.5, 100, 800, 600}, size, {}, std::nullopt), (Point{109, 628}))
      << "no screen: the window bounds it; halves round away from zero";
}

TEST_F(WindowTargetTest, SizeMenuChecksPresetsByWholePoints) {
  source->next.records = {record(7, {100, 75, 1280.6, 720.4})};
  controller->show(chosen(), false);
  const auto entries = controller->resizeEntries();
  std::vector<std::string> rows;
  for (const auto& e : entries) {
    rows.push_back(e.isSeparator ? "-"
                                 : e.title + (e.detail ? " " + *e.detail : "") +
                                       (e.isChecked ? " *" : "") + (e.isEnabled ? "" : " off"));
  }
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], "Resize the window to off");
  EXPECT_TRUE(entries[1].isChecked) << rows[1];
  EXPECT_FALSE(entries[2].isChecked);
  EXPECT_EQ(*entries[5].detail, "Fit 16:9");
  EXPECT_EQ(*entries[8].detail, "Original size");
  EXPECT_TRUE(entries[8].isChecked) << "chosen at that size";
  EXPECT_EQ(entries[5].title, sizeText(1296, 728));
  EXPECT_EQ(entries[6].title, sizeText(1048, 786));

  source->next.records = {record(7, {5000, 5000, 1280, 720})};
  controller->refresh(true);
  const auto offScreen = controller->resizeEntries();
  ASSERT_EQ(offScreen.size(), 6u) << "no Fit entries on no screen";
  EXPECT_EQ(*offScreen.back().detail, "Original size");
}

TEST_F(WindowTargetTest, ResizeKeepsTheKeyOrSaysItFailed) {
  controller->show(chosen(), false);
  auto entries = controller->resizeEntries();
  entries[1].action();
  EXPECT_EQ(calls.back(), "resize custom_1280_720");
  EXPECT_EQ(defaults->stringForKey("previousWindowSizeKey"), "custom_1280_720");
  EXPECT_TRUE(announcer.entries().empty());

  resizeOutcome = TargetResizeOutcome::failed;
  entries[2].action();
  ASSERT_EQ(announcer.entries().size(), 1u);
  EXPECT_EQ(announcer.entries()[0].text, "Couldn’t resize this window. You can still record it.");
  EXPECT_EQ(announcer.entries()[0].priority, design::Announcer::Priority::high);
  EXPECT_EQ(defaults->stringForKey("previousWindowSizeKey"), "custom_1280_720");

  resizeOutcome = TargetResizeOutcome::windowNotFound;
  entries[3].action();
  EXPECT_EQ(announcer.entries().size(), 1u);
}

TEST_F(WindowTargetTest, RaiseThenClearStillRaisesButNeverRefreshesOrKeysTheLauncher) {
  controller->show(chosen(), true);
  controller->clear();
  loop.runPending();
  EXPECT_EQ(calls, (std::vector<std::string>{"launcher front", "raise 7"}));
  EXPECT_EQ(gone, 0);

  controller->show(chosen(), true);
  loop.runPending();
  EXPECT_EQ(calls.back(), "launcher key");
}

TEST(WindowTargetLabelModelTest, AssignsOnlyChangesAndReadsTheIconAgainOnlyForANewApplication) {
  WindowTargetLabelModel model;
  int notices = 0;
  std::vector<Subscription> subscriptions;
  const auto count = [&](const auto&) { ++notices; };
  subscriptions.push_back(model.appName.subscribe(count));
  subscriptions.push_back(model.title.subscribe(count));
  subscriptions.push_back(model.sizeText.subscribe(count));
  notices = 0;
  int iconReads = 0;
  const auto icon = std::make_shared<const launcher::AppIconImage>();
  const auto iconOf = [&](pid_t) {
    ++iconReads;
    return launcher::AppIcon(icon);
  };
  OnScreenWindow window;
  window.pid = 100;
  window.appName = "Editor";
  window.title = "Notes";
  window.frame = {0, 0, 1280, 720};

  model.update(window, iconOf);
  EXPECT_EQ(notices, 3);
  EXPECT_EQ(iconReads, 1);
  model.update(window, iconOf);
  EXPECT_EQ(notices, 3) << "an unchanged window wakes no view";
  window.title = "Draft";
  model.update(window, iconOf);
  EXPECT_EQ(notices, 4);
  EXPECT_EQ(iconReads, 1) << "a retitled window keeps its icon";
  window.appName = "Viewer";
  model.update(window, iconOf);
  EXPECT_EQ(iconReads, 2);
  EXPECT_EQ(model.sizeText.value(), sizeText(1280, 720));
}

}  // namespace
}  // namespace quendix::hud
