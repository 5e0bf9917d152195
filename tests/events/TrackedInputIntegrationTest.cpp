#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "events/EventTracker.h"
#include "events/GlobalEventMonitor.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/input/XInputTestDisplay.h"
#include "platform/input/linux/XInputSystem.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// A recording of the area (100, 100, 800, 600) of a private display, with
// another application's window over it, input injected with xdotool.
class TrackedInputIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.isRunning()) GTEST_SKIP() << "no private X display (Xvfb, openbox)";
    display.otherApplicationWindow(150, 150, 600, 400);
    ASSERT_TRUE(loop.runUntil([&] { return tracker->frontmostApp().bundleId == "OtherApp"; }));
    tracker->startListening(Rect{100, 100, 800, 600}, Rect{0, 0, 1920, 1080},
                            Clock::current().hostTimeSeconds());
    ASSERT_TRUE(monitor->isMonitoring());
  }

  void TearDown() override {
    tracker->forceResetEventMonitoring();
    loop.runUntil([] { return false; }, 200ms);  // the tap's teardown
    // The removals that the tracker's end schedules log before the
    // captured logger goes.
    tracker.reset();
    monitor->hasHandlers();
  }

  // "<word> x,y" or "text_input '<text>'" of every record that is no cursor
  // position, once `count` of them are there (or after `wait`). The idle
  // markers are left out: a slow machine can leave a gap between the xdotool
  // processes long enough for the tracker to mark one anywhere.
  std::vector<std::string> actions(std::size_t count, std::chrono::milliseconds wait = 5s) {
    std::vector<std::string> out;
    loop.runUntil(
        [&] {
          out.clear();
          for (const auto& r : tracker->getEventsDataAsync().value()) {
            if (!r.e || *r.e == "pause_start" || *r.e == "pause_end") continue;
            if (r.c && r.c->typedText) {
              out.push_back(*r.e + " '" + *r.c->typedText + "'");
            } else {
              out.push_back(*r.e + " " + std::to_string(r.x) + "," + std::to_string(r.y));
            }
          }
          return out.size() >= count;
        },
        wait);
    return out;
  }

  test::LogCapture log;
  MainLoop loop;
  test::XInputTestDisplay display;
  std::shared_ptr<InputSystem> input = std::make_shared<XInputSystem>(display.name());
  std::shared_ptr<GlobalEventMonitor> monitor = GlobalEventMonitor::create(input);
  std::shared_ptr<EventTracker> tracker =
      EventTracker::create(EventTracker::maxBufferedEvents, {monitor, input});
};

TEST_F(TrackedInputIntegrationTest, InjectedClicksAndKeysLandInTheRecording) {
  ASSERT_TRUE(display.xdotool("mousemove 400 300"));
  ASSERT_TRUE(display.xdotool("click 1"));
  ASSERT_TRUE(display.xdotool("click 3"));
  ASSERT_TRUE(display.xdotool("type --delay 40 hi"));
  ASSERT_TRUE(display.xdotool("key super+c"));

  EXPECT_EQ(actions(5), (std::vector<std::string>{"left_click 300,200", "right_click 300,200",
                                                  "text_input 'h'", "text_input 'i'",
                                                  "text_input '[CMD+c]'"}));
}

TEST_F(TrackedInputIntegrationTest, InjectedDragAndWheelLandInTheRecording) {
  // Each position held a while, so that the pointer is read at each.
  ASSERT_TRUE(display.xdotool("mousemove 300 300 sleep 0.1 mousedown 1 sleep 0.1"));
  ASSERT_TRUE(display.xdotool("mousemove 320 300 sleep 0.1 mousemove 360 300 sleep 0.1"));
  ASSERT_TRUE(display.xdotool("mouseup 1"));
  ASSERT_TRUE(display.xdotool("click 4"));

  EXPECT_EQ(actions(3), (std::vector<std::string>{"drag_start 220,200", "drag_end 260,200",
                                                  "scroll 260,200"}));
}

TEST_F(TrackedInputIntegrationTest, TheLastHandlerRemovedStopsTheMonitor) {
  tracker->stopListening();
  EXPECT_FALSE(monitor->hasHandlers());
  EXPECT_FALSE(monitor->isMonitoring());
  ASSERT_TRUE(loop.runUntil([&] { return log.find("GlobalEventMonitor stopped monitoring").has_value(); }));

  // Input after the stop is not recorded.
  ASSERT_TRUE(display.xdotool("mousemove 400 300 click 3"));
  EXPECT_TRUE(actions(1, 500ms).empty());
}

}  // namespace
}  // namespace quendix
