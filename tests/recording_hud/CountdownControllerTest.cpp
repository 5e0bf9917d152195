#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/CountdownController.h"
#include "recording_hud/PreparationOverlay.h"
#include "support/LogCapture.h"

namespace quendix::hud {
namespace {

using namespace std::chrono_literals;
using design::FakePanelWindow;
using Kind = CountdownModel::Phase::Kind;
using Priority = design::Announcer::Priority;

// Two screens side by side; the second has a panel along its top.
class CountdownControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screens.all = {
        {{0, 0, 1440, 900}, {0, 0, 1440, 875}},
        {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1040}},
    };
    controller = CountdownController::make(
        {announcer, screens,
         [this](const design::DSHUDPanel::WindowSettings& settings, CountdownModel& model) {
           auto window = std::make_shared<FakePanelWindow>(settings.initialFrame);
           window->fitting = Size{countdown::cardWidth(model.phase.value()), 200};
           cards.push_back(window.get());
           return window;
         },
         [this](const CountdownController::OutlineSettings& settings) {
           auto window = std::make_shared<FakePanelWindow>(settings.frame);
           outlines.push_back(settings);
           outlineWindows.push_back(window);
           return window;
         },
         support, [this] { return options->reduceMotion(); },
         [this] { calls.push_back("launcher"); }});
    // The card's width follows its phase, as the painted card's does.
    phaseWatch = controller->model().phase.subscribeToChanges([this](const CountdownModel::Phase& p) {
      if (!cards.empty()) cards.back()->fitting = Size{countdown::cardWidth(p), 200};
    });
  }

  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  FakePanelWindow& card() { return *cards.back(); }
  bool cardShown() { return !cards.empty() && card().isVisible(); }
  CountdownController::Target target(BottomLeftOriginRect r) { return {r, true}; }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  design::RecordingAnnouncer announcer;
  design::FixedScreens screens;
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::HUDPanelSupport support{options};
  std::vector<FakePanelWindow*> cards;
  std::vector<CountdownController::OutlineSettings> outlines;
  std::vector<std::shared_ptr<FakePanelWindow>> outlineWindows;
  std::vector<std::string> calls;
  std::shared_ptr<CountdownController> controller;
  std::optional<Subscription> phaseWatch;
};

TEST_F(CountdownControllerTest, ThreeSecondsReadThreeTwoOneAndStayAtOne) {
  controller->show(3, "Recording Editor · notes.txt", target({100, 100, 800, 600}), nullptr,
                   nullptr);
  auto& model = controller->model();
  EXPECT_EQ(model.phase.value().kind, Kind::counting);
  EXPECT_EQ(model.total.value(), 3);
  EXPECT_EQ(announcer.entries(),
            (std::vector<design::RecordingAnnouncer::Entry>{
                {"Recording starts in 3 seconds", Priority::medium}}));
  ASSERT_TRUE(cardShown());
  EXPECT_TRUE(card().isKey);
  EXPECT_EQ(card().frame(), (BottomLeftOriginRect{370, 300, 260, 200})) << "centred on the target";
  ASSERT_EQ(outlines.size(), 1U);
  EXPECT_EQ(outlines[0], (CountdownController::OutlineSettings{{100, 100, 800, 600}, 0}));
  EXPECT_TRUE(outlineWindows[0]->isVisible());

  std::vector<int> readings{model.remaining.value()};
  loop.runPending();
  EXPECT_EQ(model.ringProgress.value(), 0.0) << "the ring drains from the next turn";
  EXPECT_EQ(model.ringSeconds, 3);
  for (int second = 1; second <= 4; ++second) {
    advance(1s);
    readings.push_back(model.remaining.value());
  }
  EXPECT_EQ(readings, (std::vector<int>{3, 2, 1, 1, 1}));
  EXPECT_TRUE(outlineWindows[0]->isVisible()) << "the outline stays while counting";

  controller->showStarting();
  EXPECT_EQ(model.phase.value().kind, Kind::preparing);
  EXPECT_EQ(model.remaining.value(), 0);
}

TEST_F(CountdownControllerTest, ZeroSecondsFlashesTheOutlineAndShowsTheCardLate) {
  controller->show(0, std::nullopt, target({0, 0, 1440, 900}), nullptr, nullptr);
  ASSERT_EQ(outlineWindows.size(), 1U);
  EXPECT_TRUE(outlineWindows[0]->isVisible());
  EXPECT_TRUE(cards.empty());
  advance(400ms);
  advance(150ms);
  EXPECT_FALSE(outlineWindows[0]->isVisible()) << "only a flash";
  EXPECT_FALSE(controller->outline());

  advance(450ms);
  ASSERT_TRUE(cardShown()) << "the card follows after a second";
  EXPECT_EQ(controller->model().phase.value().kind, Kind::preparing);
  EXPECT_EQ(countdown::captionText(controller->model()), std::nullopt);
  advance(4900ms);
  EXPECT_FALSE(controller->model().isSlow.value());
  advance(100ms);
  EXPECT_TRUE(controller->model().isSlow.value()) << "at 6 s";
  EXPECT_EQ(countdown::captionText(controller->model()),
            std::optional<std::string>("This is taking longer than usual."));
}

TEST_F(CountdownControllerTest, AStartWithinASecondShowsNoCard) {
  for (const bool byReset : {false, true}) {
    SCOPED_TRACE(byReset);
    controller->show(-2, std::nullopt, target({0, 0, 1440, 900}), nullptr, nullptr);
    EXPECT_EQ(controller->model().total.value(), 0);
    advance(900ms);
    byReset ? controller->reset() : controller->close();
    advance(10s);
    EXPECT_TRUE(cards.empty());
    EXPECT_FALSE(controller->model().isSlow.value());
  }
}

TEST_F(CountdownControllerTest, ASecondShowStartingKeepsTheSlowTimer) {
  controller->show(3, std::nullopt, std::nullopt, nullptr, nullptr);
  controller->showStarting();
  advance(3s);
  controller->showStarting();
  advance(2s);
  EXPECT_TRUE(controller->model().isSlow.value()) << "5 s after the first call";
}

TEST_F(CountdownControllerTest, StartNowActsUntilTheSwitchToStarting) {
  int skips = 0;
  controller->show(3, std::nullopt, std::nullopt, nullptr, [&] { ++skips; });
  controller->model().onStartNow();
  EXPECT_EQ(skips, 1);
  EXPECT_EQ(controller->model().phase.value().kind, Kind::counting) << "the caller switches it";
  controller->showStarting();
  controller->model().onStartNow();
  EXPECT_EQ(skips, 1);
}

TEST_F(CountdownControllerTest, AFailureSoonAfterACloseComesBackOnTheCard) {
  controller->show(3, std::nullopt, target({1500, 100, 600, 400}), nullptr, nullptr);
  const BottomLeftOriginRect counting = card().frame();
  controller->close();
  advance(1s);
  EXPECT_FALSE(card().isVisible());
  ASSERT_TRUE(controller->takesStartError());

  int retries = 0;
  controller->showFailure("The display went to sleep.", [&] { ++retries; }, nullptr);
  ASSERT_TRUE(cardShown());
  EXPECT_TRUE(card().isKey);
  EXPECT_EQ(card().frame().width, 300);
  EXPECT_EQ(card().frame().midX(), counting.midX()) << "centred on the same point";
  EXPECT_EQ(card().frame().midY(), counting.midY());
  EXPECT_EQ(announcer.entries().back(),
            (design::RecordingAnnouncer::Entry{
                "Couldn’t start recording. The display went to sleep.", Priority::high}));
  EXPECT_EQ(outlineWindows.size(), 1U) << "the outline is not drawn again";

  controller->model().onTryAgain();
  EXPECT_EQ(retries, 1);
  EXPECT_FALSE(card().isVisible()) << "reset first, without a fade";

  advance(4s);
  EXPECT_FALSE(controller->takesStartError()) << "4 s after: the launcher's banner";
}

TEST_F(CountdownControllerTest, AFadeOvertakenByAFailureLeavesTheCardUp) {
  controller->show(3, std::nullopt, std::nullopt, nullptr, nullptr);
  controller->close();
  advance(50ms);
  controller->showFailure("No frames.", nullptr, nullptr);
  advance(1s);
  EXPECT_TRUE(cardShown());
  EXPECT_EQ(card().alpha(), 1);
}

TEST_F(CountdownControllerTest, CancelRunsTheCallerFirstThenReopensTheLauncher) {
  controller->show(3, std::nullopt, target({0, 0, 1440, 900}), [&] { calls.push_back("cancel"); },
                   nullptr);
  controller->model().onCancel();
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "launcher"}));
  EXPECT_FALSE(controller->isShowing());
  EXPECT_FALSE(controller->closedAt()) << "a user's cancel sends later errors to the launcher";
  EXPECT_FALSE(controller->takesStartError());
  EXPECT_FALSE(outlineWindows[0]->isVisible());
  advance(1s);
  EXPECT_FALSE(card().isVisible());

  controller->showFailure("x", nullptr, nullptr);
  controller->model().onBackToLauncher();
  EXPECT_EQ(calls.back(), "launcher");
  EXPECT_FALSE(controller->closedAt());
}

TEST_F(CountdownControllerTest, TheCardGoesToTheCentresScreenAndStaysInsideItsVisibleFrame) {
  struct Case {
    BottomLeftOriginRect target;
    BottomLeftOriginRect card;
  };
  const Case cases[] = {
      // Mostly on the second screen: centred there.
      {{1300, 200, 600, 400}, {1470, 300, 260, 200}},
      // Top-right corner of the second screen, under its panel.
      {{3300, 1000, 60, 40}, {3092, 832, 260, 200}},
      // Bottom-left corner of the first.
      {{0, 0, 10, 10}, {8, 8, 260, 200}},
  };
  for (const auto& c : cases) {
    controller->show(3, std::nullopt, target(c.target), nullptr, nullptr);
    EXPECT_EQ(card().frame(), c.card) << c.target.x;
  }
  // No target: the centre of the screen that holds the rectangle.
  controller->show(3, std::nullopt, CountdownController::Target{{1440, 0, 1920, 1080}, false},
                   nullptr, nullptr);
  EXPECT_EQ(card().frame(), (BottomLeftOriginRect{2270, 440, 260, 200}));
}

TEST_F(CountdownControllerTest, AWindowOutlineIsLargerWithRoundCornersOnce) {
  controller->nextOutlineRadius = 13;
  controller->show(3, std::nullopt, target({100, 100, 400, 300}), nullptr, nullptr);
  controller->show(3, std::nullopt, target({100, 100, 400, 300}), nullptr, nullptr);
  ASSERT_EQ(outlines.size(), 2U);
  EXPECT_EQ(outlines[0], (CountdownController::OutlineSettings{{97, 97, 406, 306}, 13}));
  EXPECT_EQ(outlines[1], (CountdownController::OutlineSettings{{100, 100, 400, 300}, 0}));
  EXPECT_FALSE(outlineWindows[0]->isVisible()) << "a new show removes the old outline";
}

TEST_F(CountdownControllerTest, ReturnAndEscapePerPhase) {
  controller->nextTargetText = "Recording the whole screen";
  controller->show(3, std::nullopt, std::nullopt, [&] { calls.push_back("cancel"); },
                   [&] { calls.push_back("start"); });
  EXPECT_EQ(countdown::captionText(controller->model()),
            std::optional<std::string>("Recording the whole screen"));
  auto press = [&](countdown::CardKey key) {
    if (auto action = countdown::keyAction(controller->model(), key)) action();
    else calls.push_back("nothing");
  };
  press(countdown::CardKey::returnKey);
  controller->showStarting();
  press(countdown::CardKey::returnKey);
  press(countdown::CardKey::escape);
  controller->showFailure("x", [&] { calls.push_back("retry"); }, nullptr);
  press(countdown::CardKey::returnKey);
  controller->showFailure("x", nullptr, nullptr);
  press(countdown::CardKey::escape);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "nothing", "cancel", "launcher", "retry",
                                             "launcher"}));
}

TEST_F(CountdownControllerTest, RectanglesFromTheEngineAreAlwaysFlipped) {
  // A screen above the first and one below it, all of one size: the lower
  // screen's top-left-origin frame equals the upper one's bottom-left frame.
  screens.all = {
      {{0, 0, 1440, 900}, {0, 0, 1440, 900}},
      {{0, 900, 1440, 900}, {0, 900, 1440, 900}},
      {{0, -900, 1440, 900}, {0, -900, 1440, 900}},
  };
  HUDCountdownCard card(
      controller, screens,
      {.frameOf = [](std::uint32_t) -> std::optional<BottomLeftOriginRect> { return std::nullopt; },
       .windowNumber = [](const design::PanelWindow&) -> std::optional<std::uint32_t> {
         return std::nullopt;
       }});
  struct Case {
    Rect engine;
    BottomLeftOriginRect outline;
  };
  const Case cases[] = {
      {{0, 900, 1440, 900}, {0, -900, 1440, 900}},  // the whole lower screen
      {{0, -900, 1440, 900}, {0, 900, 1440, 900}},  // the whole upper screen
      {{0, 0, 1440, 900}, {0, 0, 1440, 900}},
      {{1, 0, 1440, 900}, {1, 0, 1440, 900}},
      {{100, 100, 400, 300}, {100, 500, 400, 300}},
  };
  for (const auto& c : cases) {
    card.showForRect(c.engine, 3, nullptr, nullptr);
    EXPECT_EQ(outlines.back().frame, c.outline) << c.engine.y;
  }
  card.showForRect({0, 900, 1440, 900}, 3, nullptr, nullptr);
  EXPECT_EQ(this->card().frame(), (BottomLeftOriginRect{590, -550, 260, 200}))
      << "the card lands on the lower screen";
}

TEST_F(CountdownControllerTest, AnUnknownDisplayLogsAndShowsNothing) {
  HUDCountdownCard card(controller, screens,
                        {[](std::uint32_t id) -> std::optional<BottomLeftOriginRect> {
                           if (id == 2) return BottomLeftOriginRect{1440, 0, 1920, 1080};
                           return std::nullopt;
                         },
                         [](const design::PanelWindow&) { return std::optional<std::uint32_t>(77); }});
  EXPECT_EQ(card.panelWindowNumber(), std::nullopt) << "no panel yet";
  test::LogCapture log;
  int called = 0;
  card.showForDisplay(4000000001U, 3, [&] { ++called; }, [&] { ++called; });
  EXPECT_EQ(log.count("[COUNTDOWN] No screen for display 4000000001"), 1U);
  EXPECT_FALSE(controller->isShowing());
  EXPECT_TRUE(cards.empty());
  advance(5s);
  EXPECT_EQ(called, 0);

  card.showForDisplay(2, 3, nullptr, nullptr);
  EXPECT_EQ(outlines.back().frame, (BottomLeftOriginRect{1440, 0, 1920, 1080}));
  EXPECT_EQ(card.panelWindowNumber(), std::optional<std::uint32_t>(77));
}

TEST_F(CountdownControllerTest, PerformOnMainRunsInlineOnMainAndQueuesElsewhere) {
  controller->show(3, std::nullopt, std::nullopt, nullptr, nullptr);
  performOnMain([this] { controller->close(); });
  EXPECT_FALSE(controller->isShowing()) << "closed before the call returns";

  controller->show(3, std::nullopt, std::nullopt, nullptr, nullptr);
  std::thread worker([this] { performOnMain([this] { controller->close(); }); });
  worker.join();
  EXPECT_TRUE(controller->isShowing()) << "still up when the call returned";
  loop.runPending();
  EXPECT_FALSE(controller->isShowing());
}

TEST(CountdownModelTest, FailedPhasesDifferByMessage) {
  EXPECT_NE(CountdownModel::Phase::failed("a"), CountdownModel::Phase::failed("b"));
  EXPECT_EQ(countdown::failureBody("The disk is full."),
            "The disk is full. Nothing was recorded. Try again, or copy the details for support.");
  EXPECT_EQ(countdown::startAnnouncement(1), "Recording starts in 1 second");
}

}  // namespace
}  // namespace quendix::hud
