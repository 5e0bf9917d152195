#include <gtest/gtest.h>

#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "settings/TourCaptions.h"
#include "settings/TourWindowController.h"
#include "settings/fake/FakeMediaPlayer.h"
#include "support/LogCapture.h"

namespace quendix::settings {
namespace {

struct FakeTourWindow final : TourWindow {
  void show(bool focusContent, Size size, Size minSize) override {
    ++shows;
    focused = focusContent;
    lastSize = size;
    lastMinSize = minSize;
  }
  void performClose() override {
    ++closes;
    if (auto handler = willClose) handler();
  }
  int shows = 0;
  int closes = 0;
  bool focused = false;
  Size lastSize, lastMinSize;
  std::function<void()> closeWindow;
  std::function<void()> willClose;
};

class TourWindowControllerTest : public ::testing::Test {
 protected:
  TourWindowController::Environment environment() {
    TourWindowController::Environment env;
    env.defaults = defaults.get();
    env.locateVideo = [this]() -> std::optional<std::filesystem::path> {
      if (!videoPresent) return std::nullopt;
      return std::filesystem::path("/resources/OnboardingTour.mp4");
    };
    env.makePlayer = [this](const std::filesystem::path&) {
      player = std::make_shared<FakeMediaPlayer>();
      return player;
    };
    env.makeWindow = [this](std::shared_ptr<TourModel>, std::function<void()> closeWindow,
                            std::function<void()> willClose) {
      // The tour is marked seen before anything else happens.
      seenWhenWindowMade = defaults->integerForKey(TourWindowController::kSeenVersionKey);
      window = std::make_shared<FakeTourWindow>();
      window->closeWindow = std::move(closeWindow);
      window->willClose = std::move(willClose);
      ++windowsMade;
      return window;
    };
    env.activateApplication = [this] { ++activations; };
    env.activity = &activity;
    return env;
  }

  MainLoop loop;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  Published<RecorderActivity> activity{RecorderActivity::idle};
  bool videoPresent = true;
  std::shared_ptr<FakeMediaPlayer> player;
  std::shared_ptr<FakeTourWindow> window;
  int windowsMade = 0;
  int activations = 0;
  std::int64_t seenWhenWindowMade = 0;
  TourWindowController controller{environment()};
};

TEST_F(TourWindowControllerTest, ShowMarksTheTourSeenFirstAndRunsMergedCallbacksOnceInOrder) {
  std::vector<std::string> ran;
  controller.show(false, [&] { ran.push_back("launch"); });
  EXPECT_EQ(seenWhenWindowMade, 1);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->shows, 1);
  EXPECT_TRUE(window->focused);
  EXPECT_EQ(window->lastSize, (Size{1120, 742}));
  EXPECT_EQ(window->lastMinSize, (Size{720, 517}));
  EXPECT_EQ(activations, 1);

  defaults->removeObject(TourWindowController::kSeenVersionKey);
  controller.show(false);  // no callback keeps the stored one
  controller.show(true, [&] { ran.push_back("tip"); });
  EXPECT_EQ(windowsMade, 1);
  EXPECT_EQ(window->shows, 3);
  EXPECT_EQ(activations, 3);
  EXPECT_EQ(defaults->integerForKey(TourWindowController::kSeenVersionKey), 1);
  EXPECT_TRUE(ran.empty());

  window->closeWindow();  // the view's Close
  EXPECT_EQ(ran, (std::vector<std::string>{"launch", "tip"}));
  EXPECT_FALSE(controller.hasWindow());
  EXPECT_EQ(controller.model(), nullptr);
  EXPECT_FALSE(player->playing);
  EXPECT_EQ(player->observerCount(), 0u);

  auto closed = window;
  controller.closeWindow();  // no window: nothing
  EXPECT_EQ(closed->closes, 1);
  loop.runPending();
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(TourWindowControllerTest, MissingVideoRunsEveryWaitingCallbackAtOnce) {
  test::LogCapture log;
  videoPresent = false;
  std::vector<std::string> ran;
  controller.show(false, [&] { ran.push_back("first"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  controller.show(true, [&] { ran.push_back("second"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  controller.show(true);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(windowsMade, 0);
  EXPECT_EQ(defaults->integerForKey(TourWindowController::kSeenVersionKey), 1);
  EXPECT_EQ(log.count({"\u274C ERROR", "[TourWindowController:show(autoplay:onClose:)]",
                       "Tour: OnboardingTour.mp4 is missing from the bundle"}),
            3u)
      << log.text();

  // A callback stored while a window was open runs first, then the new one.
  videoPresent = true;
  controller.show(false, [&] { ran.push_back("stored"); });
  videoPresent = false;
  window->willClose();
  controller.show(false, [&] { ran.push_back("new"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "stored", "new"}));
}

TEST_F(TourWindowControllerTest, PosterAutoplayAndReopening) {
  controller.show(false);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"seek 7.5"}));
  EXPECT_FALSE(controller.model()->hasStarted.value());

  controller.show(false);  // still unstarted: posed again
  EXPECT_EQ(player->calls.back(), "seek 7.5");

  controller.show(true);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"seek 7.5", "seek 7.5", "seek 0", "play"}));
  player->tick(30.0);
  controller.show(false);  // started: left playing
  EXPECT_EQ(player->calls.size(), 4u);
  EXPECT_TRUE(player->playing);
  EXPECT_EQ(controller.model()->caption.value(), TourCaptions::line(30.0));

  window->performClose();
  controller.show(false);
  EXPECT_EQ(windowsMade, 2);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"seek 7.5"}));
  EXPECT_EQ(controller.model()->caption.value(), std::nullopt);
}

TEST_F(TourWindowControllerTest, RecordingPausesTheTourOneTurnLater) {
  activity.set(RecorderActivity::recording);
  controller.show(true);
  EXPECT_TRUE(player->playing);  // not inside show
  loop.runPending();
  EXPECT_FALSE(player->playing);

  struct Case {
    RecorderActivity activity;
    bool pauses;
  };
  const Case cases[] = {
      {RecorderActivity::idle, false},     {RecorderActivity::uploading, false},
      {RecorderActivity::countdown, true}, {RecorderActivity::recording, true},
      {RecorderActivity::paused, true},    {RecorderActivity::saving, true},
  };
  for (const auto& c : cases) {
    player->play();
    activity.set(c.activity);
    EXPECT_TRUE(player->playing);
    loop.runPending();
    EXPECT_EQ(player->playing, !c.pauses) << static_cast<int>(c.activity);
  }

  // Back to idle: the tour does not resume by itself; once closed, a
  // recording no longer reaches the player.
  activity.set(RecorderActivity::idle);
  loop.runPending();
  player->play();
  window->performClose();
  player->play();
  activity.set(RecorderActivity::recording);
  loop.runPending();
  EXPECT_TRUE(player->playing);
}

}  // namespace
}  // namespace quendix::settings
