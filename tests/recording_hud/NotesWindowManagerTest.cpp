#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeBarScreens.h"
#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/NotesWindowManager.h"
#include "shell/NotesStore.h"

namespace quendix::hud {
namespace {

using design::FakePanelWindow;

TEST(NotesFrameTest, ReadsFourNumbersAndRaisesTheSize) {
  struct Case {
    std::string stored;
    std::optional<BottomLeftOriginRect> expected;
  };
  const Case cases[] = {
      {"100.0,100.0,50.0,50.0", BottomLeftOriginRect{100, 100, 240, 200}},
      {"1176.0,412.0,320.0,380.0", BottomLeftOriginRect{1176, 412, 320, 380}},
      {"1,2,x,3,4", BottomLeftOriginRect{1, 2, 240, 200}},
      {"1,,2,3,4,", BottomLeftOriginRect{1, 2, 240, 200}},
      {"-5.5,7,400,300", BottomLeftOriginRect{-5.5, 7, 400, 300}},
      {"1,2,3", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"", std::nullopt},
      {"1,2,3,4x", std::nullopt},
      {"nan,2,300,300", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseNotesFrame(c.stored, NotesWindowManager::minSize), c.expected) << c.stored;
  }
  EXPECT_EQ(formatNotesFrame({1176, 412, 320, 380}), "1176.0,412.0,320.0,380.0");
  EXPECT_EQ(formatNotesFrame({0.1, -2.25, 320.5, 1e3}), "0.1,-2.25,320.5,1000.0");
}

TEST(NotesPanelModelTest, SizeStaysWithinThirteenToTwentyFour) {
  struct Case {
    double from, delta;
    double expected;
    bool reported;
  };
  const Case cases[] = {
      {15, 1, 16, true},   {23.5, 1, 24, true}, {24, 1, 24, false},
      {13, -1, 13, false}, {30, -1, 24, true},  {10, 1, 13, true},
  };
  for (const auto& c : cases) {
    NotesPanelModel model("", c.from);
    std::vector<double> reported;
    model.onFontSizeChange = [&](double size) { reported.push_back(size); };
    model.adjustFontSize(c.delta);
    EXPECT_EQ(model.fontSize.value(), c.expected) << c.from << " " << c.delta;
    EXPECT_EQ(reported, c.reported ? std::vector<double>{c.expected} : std::vector<double>{});
  }
  EXPECT_EQ(notesLineHeight(13), 21);
  EXPECT_EQ(notesLineHeight(15), 24);
  EXPECT_EQ(notesLineHeight(24), 38);
}

class NotesWindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options->setReduceMotion(true);
    screens.all = FakeBarScreens::twoDisplays();
  }
  std::shared_ptr<NotesWindowManager> make() {
    auto windows = [this](const design::DSHUDPanel::WindowSettings& settings) {
      settingsMade.push_back(settings);
      auto window = std::make_shared<FakePanelWindow>(settings.initialFrame);
      made.push_back(window.get());
      return window;
    };
    return NotesWindowManager::make({*defaults, store, screens, windows, support});
  }
  FakePanelWindow& window() { return *made.back(); }

  MainLoop loop;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  NotesStore store{*defaults};
  FakeBarScreens screens;
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::HUDPanelSupport support{options};
  std::vector<FakePanelWindow*> made;
  std::vector<design::DSHUDPanel::WindowSettings> settingsMade;
};

TEST_F(NotesWindowManagerTest, PlacesThePanelFromTheStoredFrameOrUnderThePointer) {
  struct Case {
    std::optional<std::string> stored;
    Point pointer;
    BottomLeftOriginRect expected;
  };
  const Case cases[] = {
      {std::nullopt, {100, 100}, {1440 - 320 - 24, 875 - 380 - 120, 320, 380}},
      {std::nullopt, {2000, 100}, {3360 - 320 - 24, 1080 - 380 - 120, 320, 380}},
      {"100.0,100.0,50.0,50.0", {2000, 100}, {100, 100, 240, 200}},
      // A few points of overlap are enough.
      {"-236,10,240,200", {}, {-236, 10, 240, 200}},
      // Wholly on a display that is gone: the default place.
      {"5000,5000,320,380", {100, 100}, {1440 - 320 - 24, 875 - 380 - 120, 320, 380}},
      {"1,2,3", {100, 100}, {1440 - 320 - 24, 875 - 380 - 120, 320, 380}},
  };
  for (const auto& c : cases) {
    if (c.stored) {
      defaults->set(NotesWindowManager::frameKey, *c.stored);
    } else {
      defaults->removeObject(NotesWindowManager::frameKey);
    }
    screens.pointer = c.pointer;
    auto manager = make();
    manager->toggle();
    EXPECT_EQ(window().frame(), c.expected) << c.stored.value_or("none");
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().isKey);
  }
  EXPECT_EQ(settingsMade.back().level, 3);
  EXPECT_TRUE(settingsMade.back().allowsKey);
}

TEST_F(NotesWindowManagerTest, KeepsTextSizeAndFrameAcrossHideAndShow) {
  defaults->set(NotesWindowManager::fontSizeKey, 30.0);
  store.setBody("first");
  auto manager = make();
  EXPECT_EQ(manager->model().fontSize.value(), 30);
  manager->toggle();
  EXPECT_EQ(manager->model().text.value(), "first");

  manager->model().onTextChange("typed");
  EXPECT_EQ(defaults->stringForKey(NotesStore::kNotesBodyKey), "typed");
  manager->model().adjustFontSize(-1);
  EXPECT_EQ(defaults->doubleForKey(NotesWindowManager::fontSizeKey), 24);

  window().setFrame({300, 200, 400, 500});
  manager->windowDidMoveOrResize();
  EXPECT_EQ(defaults->stringForKey(NotesWindowManager::frameKey), "300.0,200.0,400.0,500.0");

  window().setFrame({310, 210, 400, 500});
  manager->model().onClose();
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(defaults->stringForKey(NotesWindowManager::frameKey), "310.0,210.0,400.0,500.0");

  // Hiding a hidden panel writes nothing.
  defaults->removeObject(NotesWindowManager::frameKey);
  manager->saveFrameAndHide();
  EXPECT_FALSE(defaults->object(NotesWindowManager::frameKey).has_value());

  store.setBody("changed elsewhere");
  manager->toggle();
  EXPECT_EQ(made.size(), 1U);
  EXPECT_EQ(window().frame(), (BottomLeftOriginRect{310, 210, 400, 500}));
  EXPECT_EQ(manager->model().text.value(), "changed elsewhere");

  // A missing or non-positive size means 15.
  defaults->set(NotesWindowManager::fontSizeKey, -3.0);
  EXPECT_EQ(make()->model().fontSize.value(), 15);
}

TEST_F(NotesWindowManagerTest, ToggleFromAnotherThreadActsOnALaterMainTurn) {
  auto manager = make();
  std::thread([&] { performOnMainForNotes([&] { manager->toggle(); }); }).join();
  EXPECT_TRUE(made.empty());
  loop.runPending();
  ASSERT_EQ(made.size(), 1U);
  EXPECT_TRUE(window().isVisible());

  std::thread([&] { performOnMainForNotes([&] { manager->toggle(); }); }).join();
  EXPECT_TRUE(window().isVisible());
  loop.runPending();
  EXPECT_FALSE(window().isVisible());
}

}  // namespace
}  // namespace quendix::hud
