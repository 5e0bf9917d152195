#include <gtest/gtest.h>

#include "launcher/FakeWindowListSource.h"
#include "launcher/LauncherScreens.h"
#include "launcher/OnScreenWindows.h"

namespace quendix::launcher {
namespace {

using Placement = OnScreenWindow::Placement;

constexpr pid_t kOwnPID = 100;
constexpr pid_t kEditor = 200;
constexpr pid_t kHiddenApp = 300;
constexpr pid_t kAccessory = 400;
constexpr pid_t kSibling = 500;

WindowRecord record(std::int64_t number, pid_t pid, Rect bounds, std::string title, bool onScreen) {
  WindowRecord r;
  r.layer = 0;
  r.ownerPID = pid;
  r.number = number;
  r.bounds = bounds;
  r.title = std::move(title);
  r.isOnScreen = onScreen;
  r.ownerName = "Editor";
  return r;
}

class OnScreenWindowsTest : public ::testing::Test {
 protected:
  OnScreenWindowsTest() {
    source.applications[kEditor] = {true, false, "org.example.editor", "Editor"};
    source.applications[kOwnPID] = {true, false, "org.example.other", "Us"};
    source.applications[kHiddenApp] = {true, true, "org.example.hidden", "Hidden"};
    source.applications[kAccessory] = {false, false, "org.example.tray", "Tray"};
    source.applications[kSibling] = {true, false, "com.quendix.helper", "Sibling"};
    source.next.ownPID = kOwnPID;
    source.next.screenFrames = {Rect{0, 0, 1920, 1080}, Rect{1920, 0, 1280, 1024}};
    source.next.canReadWindowStates = true;
  }

  std::vector<OnScreenWindow> list(std::vector<WindowRecord> records) {
    source.next.records = std::move(records);
    std::set<std::uint32_t> ids;
    for (const auto& r : source.next.records) {
      if (r.number) ids.insert(static_cast<std::uint32_t>(*r.number));
    }
    if (!source.next.shareableIDs) source.next.shareableIDs = ids;
    return listOnScreenWindows(source);
  }

  test::FakeWindowListSource source;
};

TEST_F(OnScreenWindowsTest, KeepsOnlyRecordableWindowsOfOtherRegularApplications) {
  struct Case {
    const char* what;
    WindowRecord record;
    bool listed;
  };
  auto base = [](std::int64_t n) {
    return record(n, kEditor, Rect{10, 10, 400, 300}, "Doc", true);
  };
  std::vector<Case> cases;
  cases.push_back({"plain", base(1), true});
  {
    auto r = record(2, kEditor, Rect{0, 0, 80, 50}, "", true);
    cases.push_back({"80 by 50, no title", r, true});
  }
  cases.push_back({"79.5 wide", record(3, kEditor, Rect{0, 0, 79.5, 400}, "x", true), false});
  cases.push_back({"49.5 high", record(4, kEditor, Rect{0, 0, 400, 49.5}, "x", true), false});
  {
    auto r = base(5);
    r.alpha = 0.01;
    cases.push_back({"alpha 0.01", r, false});
  }
  {
    auto r = base(6);
    r.alpha = 0.02;
    cases.push_back({"alpha 0.02", r, true});
  }
  {
    auto r = base(7);
    r.layer = 3;
    cases.push_back({"floating layer", r, false});
  }
  {
    auto r = base(8);
    r.layer.reset();
    cases.push_back({"no layer", r, false});
  }
  cases.push_back({"own process", record(9, kOwnPID, Rect{0, 0, 400, 300}, "x", true), false});
  cases.push_back({"maker's prefix", record(10, kSibling, Rect{0, 0, 400, 300}, "x", true), false});
  cases.push_back({"accessory", record(11, kAccessory, Rect{0, 0, 400, 300}, "x", true), false});
  cases.push_back({"no process", record(12, 999, Rect{0, 0, 400, 300}, "x", true), false});
  {
    auto r = base(13);
    r.bounds.reset();
    cases.push_back({"no bounds", r, false});
  }
  cases.push_back(
      {"off screen, no title", record(14, kEditor, Rect{0, 0, 400, 300}, "", false), false});
  {
    auto r = base(15);
    r.number = -1;
    cases.push_back({"number out of range", r, false});
  }

  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    source.next.shareableIDs.reset();
    const auto windows = list({c.record});
    EXPECT_EQ(windows.size(), c.listed ? 1u : 0u);
  }
}

TEST_F(OnScreenWindowsTest, NothingIsListedWhenTheCaptureSideCannotBeAsked) {
  source.next.shareableIDs = std::nullopt;
  source.next.records = {record(1, kEditor, Rect{0, 0, 400, 300}, "Doc", true)};
  EXPECT_TRUE(listOnScreenWindows(source).empty());
  source.next.shareableIDs = std::set<std::uint32_t>{2};
  EXPECT_TRUE(listOnScreenWindows(source).empty());
}

TEST_F(OnScreenWindowsTest, PlacesOffScreenWindowsAndListsOnScreenOnesFirst) {
  auto hidden = record(5, kHiddenApp, Rect{0, 0, 1920, 1080}, "Min", false);
  const auto windows = list({
      record(1, kEditor, Rect{0, 0, 1920, 1080}, "Elsewhere", false),
      record(2, kEditor, Rect{5, 5, 500, 400}, "Front", true),
      record(3, kEditor, Rect{0, 0, 1919, 1080}, "Min", false),
      record(4, kEditor, Rect{5, 5, 500, 400}, "Desk", false),
      hidden,
      record(6, kEditor, Rect{9, 9, 300, 200}, "Back", true),
      record(7, kEditor, Rect{1920, 0, 1280, 1024}, "Second screen", false),
  });
  source.minimised[kEditor] = {"Min"};
  const auto again = listOnScreenWindows(source);
  ASSERT_EQ(again.size(), 7u);
  std::vector<std::pair<std::uint32_t, Placement>> got;
  for (const auto& w : again) got.emplace_back(w.id, w.placement);
  const std::vector<std::pair<std::uint32_t, Placement>> expected = {
      {2, Placement::visible},
      {6, Placement::visible},
      {1, Placement::fullScreenElsewhere},
      {3, Placement::minimised},
      {4, Placement::otherDesktop},
      {5, Placement::hidden},
      {7, Placement::fullScreenElsewhere}};
  EXPECT_EQ(got, expected);
  // Asked once per application and listing, and never for a hidden one.
  EXPECT_EQ(source.minimisedAsked[kEditor], 2);
  EXPECT_EQ(source.minimisedAsked.count(kHiddenApp), 0u);
  (void)windows;
}

TEST_F(OnScreenWindowsTest, WithoutWindowStatesAMinimisedWindowIsOnAnotherDesktop) {
  source.minimised[kEditor] = {"Twin"};
  source.next.canReadWindowStates = false;
  auto windows = list({record(1, kEditor, Rect{0, 0, 400, 300}, "Twin", false),
                       record(2, kEditor, Rect{0, 0, 300, 300}, "Twin", false)});
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].placement, Placement::otherDesktop);
  EXPECT_EQ(windows[1].placement, Placement::otherDesktop);
  EXPECT_TRUE(source.minimisedAsked.empty());

  // With states, two windows of one title are both taken for minimised.
  source.next.canReadWindowStates = true;
  windows = listOnScreenWindows(source);
  EXPECT_EQ(windows[0].placement, Placement::minimised);
  EXPECT_EQ(windows[1].placement, Placement::minimised);
}

TEST_F(OnScreenWindowsTest, NamesComeFromTheListThenTheApplicationThenAWord) {
  auto named = record(1, kEditor, Rect{0, 0, 400, 300}, "Doc", true);
  auto unnamed = named;
  unnamed.number = 2;
  unnamed.ownerName.reset();
  unnamed.title.reset();
  source.applications[kEditor].localizedName = "Editor App";
  auto windows = list({named, unnamed});
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].appName, "Editor");
  EXPECT_EQ(windows[0].bundleID, "org.example.editor");
  EXPECT_EQ(windows[1].appName, "Editor App");
  EXPECT_EQ(windows[1].title, "");
  source.applications[kEditor].localizedName.reset();
  windows = listOnScreenWindows(source);
  EXPECT_EQ(windows[1].appName, "Window");
}

OnScreenWindow window(std::uint32_t id, Placement placement, double w, double h) {
  OnScreenWindow win;
  win.id = id;
  win.frame = Rect{0, 0, w, h};
  win.placement = placement;
  return win;
}

TEST(BestWindow, PrefersTheFirstVisibleThenTheLargestThatCanBeRecorded) {
  EXPECT_EQ(
      bestWindow({window(1, Placement::minimised, 100, 100), window(2, Placement::visible, 10, 10)})
          ->id,
      2u);
  EXPECT_EQ(bestWindow({window(1, Placement::otherDesktop, 200, 100),
                        window(2, Placement::minimised, 100, 200)})
                ->id,
            1u);
  EXPECT_EQ(bestWindow({window(1, Placement::hidden, 10, 10),
                        window(2, Placement::fullScreenElsewhere, 1000, 1000),
                        window(3, Placement::minimised, 20, 20)})
                ->id,
            3u);
  EXPECT_FALSE(bestWindow({window(1, Placement::fullScreenElsewhere, 10, 10)}));
  EXPECT_FALSE(bestWindow({}));
}

TEST(OnScreenWindow, TagsAndSpokenSize) {
  EXPECT_FALSE(window(1, Placement::visible, 1, 1).placementTag());
  EXPECT_EQ(window(1, Placement::minimised, 1, 1).placementTag(), "Minimised");
  EXPECT_EQ(window(1, Placement::otherDesktop, 1, 1).placementTag(), "On another desktop");
  EXPECT_EQ(window(1, Placement::visible, 1280.9, 720.2).spokenSize(), "1280 by 720");
}

class TableScreens final : public ScreenSource {
 public:
  std::vector<LauncherScreen> list;
  Point mouse;
  std::vector<LauncherScreen> screens() override { return list; }
  Point mouseLocation() override { return mouse; }
};

TEST(LauncherScreens, FindsScreensByNumberUUIDAndPointerAndFlipsRectangles) {
  TableScreens screens;
  const auto screen = [](std::uint32_t id, std::optional<std::string> uuid, const char* name,
                         BottomLeftOriginRect frame) {
    return LauncherScreen{id, std::move(uuid), name, frame, frame, 1};
  };
  screens.list = {screen(7, "uuid-a", "A", {0, 0, 1920, 1080}),
                  screen(9, std::nullopt, "B", {1920, 0, 1280, 1024}),
                  screen(11, "uuid-c", "C", {-1000, 0, 1000, 800})};
  EXPECT_EQ(screenForDisplayID(screens, 9)->name, "B");
  EXPECT_FALSE(screenForDisplayID(screens, 8));
  EXPECT_EQ(screenForDisplayUUID(screens, "uuid-c")->displayID, 11u);
  EXPECT_FALSE(screenForDisplayUUID(screens, "uuid-b"));
  EXPECT_EQ(displayUUID(screens, 7), "uuid-a");

  screens.mouse = {2000, 500};
  EXPECT_EQ(screenUnderMouse(screens)->displayID, 9u);
  screens.mouse = {5000, 5000};
  EXPECT_EQ(screenUnderMouse(screens)->displayID, 7u);

  const Rect quartz{10, 20, 300, 200};
  const auto cocoa = flipScreenRect(screens.list, quartz);
  EXPECT_EQ(cocoa, (BottomLeftOriginRect{10, 860, 300, 200}));
  EXPECT_EQ(flipScreenRect(screens.list, cocoa), quartz);
  EXPECT_EQ(flipScreenRect({}, quartz), (BottomLeftOriginRect{10, -220, 300, 200}));

  screens.list.clear();
  EXPECT_FALSE(screenUnderMouse(screens));
}

}  // namespace
}  // namespace quendix::launcher
