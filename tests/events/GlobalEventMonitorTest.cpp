#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "InputFixture.h"

namespace quendix {
namespace {

using Type = InputEvent::Type;

class GlobalEventMonitorTest : public test::InputFixture {};

TEST_F(GlobalEventMonitorTest, ListeningRegistersAndStartsTheMonitorOnce) {
  startCollecting();
  EXPECT_TRUE(monitor->isMonitoring());
  EXPECT_TRUE(tracker->isEventMonitorInitialized());
  EXPECT_TRUE(monitor->hasHandlers());

  // A second start keeps the tap it has.
  startCollecting();
  monitor->startMonitoring();
  EXPECT_EQ(input->tapsCreated(), 1);
}

TEST_F(GlobalEventMonitorTest, TheLastHandlerRemovedStopsTheMonitor) {
  startCollecting();
  tracker->stopListening();
  EXPECT_FALSE(monitor->hasHandlers());
  EXPECT_FALSE(monitor->isMonitoring());
  EXPECT_TRUE(log.find("GlobalEventMonitor: No handlers left, stopping monitoring automatically"));

  settle();
  EXPECT_EQ(input->liveTaps(), 0);
  EXPECT_TRUE(log.find("GlobalEventMonitor stopped monitoring"));
  EXPECT_FALSE(tracker->isEventMonitorInitialized() && monitor->isMonitoring());
}

TEST_F(GlobalEventMonitorTest, AStartWithinTheTeardownDelayKeepsTheNewTap) {
  struct Case {
    const char* name;
    std::function<void()> stop;
    // The handler queue is still busy with earlier events when the stop and
    // the new start come.
    bool busy;
  };
  const Case cases[] = {
      {"the monitor stopped directly", [&] { monitor->stopMonitoring(); }, false},
      {"the tracker stopped listening", [&] { tracker->stopListening(); }, false},
      {"the tracker stopped listening, handlers busy", [&] { tracker->stopListening(); }, true},
  };
  int ms = 0;
  for (const Case& c : cases) {
    startCollecting();
    std::promise<void> release;
    if (c.busy) {
      monitor->performOnHandlerQueue([done = release.get_future().share()] { done.wait(); });
    }
    c.stop();
    std::thread restart([&] { startCollecting(); });  // before the old tap's teardown has run
    if (c.busy) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release.set_value();
    }
    restart.join();
    settle();

    EXPECT_TRUE(monitor->isMonitoring()) << c.name;
    EXPECT_EQ(input->liveTaps(), 1) << c.name;
    ms += 10;
    send({event(Type::rightMouseDown, 150, 160, ms)});
    EXPECT_EQ(described(), std::vector<std::string>{"right_click 50,60 @" + std::to_string(ms)})
        << c.name;
  }
}

TEST_F(GlobalEventMonitorTest, EventsOfAStoppedTapReachNobody) {
  startCollecting();
  monitor->stopMonitoring();
  // Delivered before the teardown switched the old tap off.
  send({event(Type::rightMouseDown, 150, 160, 10)});
  EXPECT_TRUE(records().empty());
}

TEST_F(GlobalEventMonitorTest, TheAlertIsShownOnTheMainQueueWhenNoTapCanBeMade) {
  input->setTapsAvailable(false);
  std::atomic<int> shownOnMain{0};
  std::atomic<int> shownElsewhere{0};
  monitor->setAlertPresenter([&](const InputMonitoringAlert& alert) {
    EXPECT_EQ(alert.title, "Quendix needs Input Monitoring");
    EXPECT_EQ(alert.message,
              "Quendix follows your clicks and typing through the X server’s XInput extension to "
              "turn them into steps. Check that the X server has it, then record again.");
    EXPECT_EQ(alert.confirmButton, "OK");
    (DispatchQueue::main().isCurrent() ? shownOnMain : shownElsewhere)++;
  });

  // The screen recorder's start completion runs off the main thread.
  std::thread([&] { startCollecting(); }).join();
  EXPECT_EQ(shownOnMain + shownElsewhere, 0);
  EXPECT_FALSE(monitor->isMonitoring());
  EXPECT_TRUE(log.find("Failed to create event tap."));

  loop.runPending();
  EXPECT_EQ(shownOnMain, 1);
  EXPECT_EQ(shownElsewhere, 0);
}

TEST_F(GlobalEventMonitorTest, AMissingPermissionIsLoggedAndTheSettingsOpenedButListeningGoesOn) {
  int opened = 0;
  tracker->setInputMonitoringPermission([] { return false; }, [&] { ++opened; });
  startCollecting();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(log.find("No input event tap (XInput). Event collection may be unreliable."));
  EXPECT_TRUE(monitor->isMonitoring());
}

TEST_F(GlobalEventMonitorTest, TheWatchdogSwitchesADisabledTapBackOn) {
  startCollecting();
  monitor->verifyTapEnabled();
  EXPECT_EQ(monitor->tapReenableCount(), 0);

  input->disableTaps();
  send({event(Type::rightMouseDown, 150, 160, 10)});
  EXPECT_TRUE(records().empty());

  clock.advance(GlobalEventMonitor::kWatchdogInterval);
  // The watchdog's queue counts, then logs.
  ASSERT_TRUE(loop.runUntil([&] {
    return log.find(
               "GlobalEventMonitor: watchdog found the event tap disabled; re-enabled it (count: 1)")
        .has_value();
  }));
  EXPECT_EQ(monitor->tapReenableCount(), 1);
  send({event(Type::rightMouseDown, 150, 160, 40)});
  EXPECT_EQ(described(), std::vector<std::string>{"right_click 50,60 @40"});
}

TEST_F(GlobalEventMonitorTest, TheTrackerFollowsTheScreensAndTheActiveApplication) {
  EXPECT_EQ(tracker->geometry().primaryScreenFrame, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(tracker->frontmostApp(), (EventTracker::FrontmostApp{"editor", "Editor", false}));

  input->setPrimaryScreenFrame(InputFrame{0, 0, 2560, 1440});
  input->activate(FrontmostApplication{"quendix", "Quendix", 1, true});
  loop.runPending();  // the notices are handled on the main queue
  EXPECT_EQ(tracker->geometry().primaryScreenFrame, (Rect{0, 0, 2560, 1440}));
  EXPECT_EQ(tracker->frontmostApp(), (EventTracker::FrontmostApp{"quendix", "Quendix", true}));

  input->activate(std::nullopt);
  loop.runPending();
  EXPECT_EQ(tracker->frontmostApp(), EventTracker::FrontmostApp{});
}

}  // namespace
}  // namespace quendix
