#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "XInputTestDisplay.h"
#include "foundation/Clock.h"
#include "platform/input/linux/XInputSystem.h"

namespace quendix {
namespace {

using Type = InputEvent::Type;
using namespace std::chrono_literals;

// Events of a tap, collected for the test thread.
class Collected {
 public:
  void add(const InputEvent& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  // The events that are not pointer moves, once `count` of them came (or
  // after five seconds).
  std::vector<InputEvent> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return withoutMoves().size() >= count; });
    return withoutMoves();
  }

 private:
  std::vector<InputEvent> withoutMoves() const {
    std::vector<InputEvent> out;
    for (const auto& e : events_) {
      if (e.type != Type::mouseMoved && e.type != Type::leftMouseDragged) out.push_back(e);
    }
    return out;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InputEvent> events_;
};

class XInputSystemIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.isRunning()) GTEST_SKIP() << "no private X display (Xvfb, openbox)";
  }

  test::XInputTestDisplay display;
  XInputSystem input{display.name()};
};

TEST_F(XInputSystemIntegrationTest, TheTapDeliversInjectedButtonsAndKeysAtThePointer) {
  ASSERT_TRUE(input.canCreateEventTap());
  Collected collected;
  auto tap = input.createEventTap([&](const InputEvent& e) { collected.add(e); });
  ASSERT_TRUE(tap);

  ASSERT_TRUE(display.xdotool("mousemove 300 200"));
  ASSERT_TRUE(display.xdotool("click 1"));
  ASSERT_TRUE(display.xdotool("click 3"));
  ASSERT_TRUE(display.xdotool("type --delay 40 hi"));
  ASSERT_TRUE(display.xdotool("key super+c"));
  ASSERT_TRUE(display.xdotool("click 4"));

  // A wheel button's press is one scroll step; its release is no event.
  const std::vector<InputEvent> events = collected.waitFor(8);
  ASSERT_EQ(events.size(), 8u);
  const Type expectedTypes[] = {Type::leftMouseDown, Type::leftMouseUp, Type::rightMouseDown,
                                Type::rightMouseUp,  Type::keyDown,     Type::keyDown,
                                Type::keyDown,       Type::scrollWheel};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(events[i].type, expectedTypes[i]) << i;
  // Bottom-left origin: 1080 - 200.
  EXPECT_EQ(events[0].location, (InputLocation{300, 880}));

  // Positions on a US keyboard; the super key only holds "command".
  EXPECT_EQ(events[4].keyCode, 4);   // h
  EXPECT_EQ(events[5].keyCode, 34);  // i
  EXPECT_EQ(events[4].modifierFlags, 0u);
  EXPECT_EQ(events[6].keyCode, 8);  // c
  EXPECT_EQ(events[6].modifierFlags, input_modifier::command);
  EXPECT_FALSE(events[6].isRepeat);

  EXPECT_EQ(events[7].scrollingDeltaY, 1);
  EXPECT_FALSE(events[7].hasPreciseScrollingDeltas);
}

double hostNow() {
  return Clock::current().hostTimeSeconds();
}

TEST_F(XInputSystemIntegrationTest, AnEventHandledLateKeepsTheTimeItHappened) {
  std::mutex mutex;
  std::condition_variable changed;
  bool holdNext = false;
  bool holding = false;
  bool released = false;
  std::vector<InputEvent> events;
  std::vector<double> handledAt;
  auto tap = input.createEventTap([&](const InputEvent& e) {
    std::unique_lock lock(mutex);
    if (holdNext) {
      // The handling thread is kept busy while the input goes on.
      holdNext = false;
      holding = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    events.push_back(e);
    handledAt.push_back(hostNow());
    changed.notify_all();
  });
  ASSERT_TRUE(tap);
  const auto release = [&] {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  };
  // A failed assertion lets the handling thread go before the tap waits for it.
  const std::unique_ptr<void, std::function<void(void*)>> releaseOnExit(&released,
                                                                        [&](void*) { release(); });
  ASSERT_TRUE(display.xdotool("mousemove 100 100"));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return !events.empty(); }));
    holdNext = true;
  }
  ASSERT_TRUE(display.xdotool("mousemove 120 120"));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return holding; }));
  }

  const double beforeLeft = hostNow();
  ASSERT_TRUE(display.xdotool("click 1"));
  const double afterLeft = hostNow();
  std::this_thread::sleep_for(400ms);
  const double beforeRight = hostNow();
  ASSERT_TRUE(display.xdotool("click 3"));
  const double afterRight = hostNow();
  std::this_thread::sleep_for(500ms);
  const double releasedAt = hostNow();
  release();
  std::unique_lock lock(mutex);
  const auto pressOf = [&](Type type) {
    return std::find_if(events.begin(), events.end(),
                        [&](const InputEvent& e) { return e.type == type; });
  };
  ASSERT_TRUE(
      changed.wait_for(lock, 5s, [&] { return pressOf(Type::rightMouseUp) != events.end(); }));

  constexpr double kSlack = 0.02;
  const struct {
    Type type;
    double madeAfter;
    double madeBefore;
  } presses[] = {{Type::leftMouseDown, beforeLeft, afterLeft},
                 {Type::rightMouseDown, beforeRight, afterRight}};
  for (const auto& press : presses) {
    const auto it = pressOf(press.type);
    ASSERT_NE(it, events.end()) << static_cast<int>(press.type);
    const double handled = handledAt[static_cast<std::size_t>(it - events.begin())];
    ASSERT_GE(handled, releasedAt) << "handled late";
    EXPECT_GE(it->timestamp, press.madeAfter - kSlack) << static_cast<int>(press.type);
    EXPECT_LE(it->timestamp, press.madeBefore + kSlack)
        << "stamped " << it->timestamp - press.madeBefore << " s after it was made";
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_LE(events[i].timestamp, handledAt[i]) << "not stamped in the future";
    if (i > 0) {
      EXPECT_GE(events[i].timestamp, events[i - 1].timestamp) << "in order";
    }
  }
}

TEST_F(XInputSystemIntegrationTest, TheActiveWindowNamesItsApplicationAndItsFrame) {
  std::mutex mutex;
  std::condition_variable cv;
  int notices = 0;
  Subscription watch = input.observeFrontmostApplication([&] {
    std::lock_guard lock(mutex);
    ++notices;
    cv.notify_all();
  });

  const xcb_window_t window = display.otherApplicationWindow(200, 150, 400, 300);
  // Where the window manager put the client area.
  const auto [left, top] = display.windows().rootPosition(window);
  std::optional<FrontmostApplication> app;
  for (int i = 0; i < 100; ++i) {
    app = input.frontmostApplication();
    if (app && app->identifier == "OtherApp" && app->processId == getppid()) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(app);
  const std::string parentName =
      std::filesystem::read_symlink("/proc/" + std::to_string(getppid()) + "/exe")
          .filename()
          .string();
  EXPECT_EQ(*app, (FrontmostApplication{parentName, "OtherApp", getppid(), false}));
  EXPECT_EQ(input.focusedElementFrame(),
            (InputFrame{static_cast<double>(left), 1080.0 - top - 300, 400, 300}));
  EXPECT_EQ(input.primaryScreenFrame(), (InputFrame{0, 0, 1920, 1080}));

  std::unique_lock lock(mutex);
  EXPECT_TRUE(cv.wait_for(lock, 5s, [&] { return notices > 0; }));
}

}  // namespace
}  // namespace quendix
