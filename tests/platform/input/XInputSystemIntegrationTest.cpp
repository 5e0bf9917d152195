#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

// Makes the display's root `height` pixels tall, as a screen change does:
// the screen's output is switched off first, since the server keeps the
// root as large as what an output shows. Whether it took.
bool resizeRoot(const std::string& display, int width, int height) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  bool ok = false;
  if (auto* resources = xcb_randr_get_screen_resources_current_reply(
          c, xcb_randr_get_screen_resources_current(c, root), nullptr)) {
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources);
    for (int i = 0; i < resources->num_crtcs; ++i)
      std::free(xcb_randr_set_crtc_config_reply(
          c,
          xcb_randr_set_crtc_config(c, crtcs[i], XCB_CURRENT_TIME, resources->config_timestamp, 0,
                                    0, XCB_NONE, XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
          nullptr));
    std::free(resources);
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_randr_set_screen_size_checked(c, root, static_cast<std::uint16_t>(width),
                                             static_cast<std::uint16_t>(height), 500, 300));
    ok = error == nullptr;
    std::free(error);
  }
  xcb_disconnect(c);
  return ok;
}

TEST_F(XInputSystemIntegrationTest, PlacesFollowAScreenChange) {
  Collected collected;
  auto tap = input.createEventTap([&](const InputEvent& e) { collected.add(e); });
  ASSERT_TRUE(tap);
  ASSERT_TRUE(display.xdotool("mousemove 300 200 click 1"));
  auto events = collected.waitFor(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].location, (InputLocation{300, 880}));

  ASSERT_TRUE(resizeRoot(display.name(), 1920, 720));
  ASSERT_TRUE(display.xdotool("mousemove 300 200 click 1"));
  events = collected.waitFor(4);
  ASSERT_EQ(events.size(), 4u);
  // Bottom-left origin on the new screen: 720 - 200.
  EXPECT_EQ(events[2].location, (InputLocation{300, 520}));
}

double hostNow() {
  return Clock::current().hostTimeSeconds();
}

// A tap whose handling thread the test can hold busy while input goes on,
// recording each event and when it was handled.
class HeldTap {
 public:
  explicit HeldTap(XInputSystem& input)
      : tap_(input.createEventTap([this](const InputEvent& e) { add(e); })) {}
  // Lets the handling thread go before the tap waits for it.
  ~HeldTap() {
    release();
    tap_.reset();
  }

  bool isCreated() const { return tap_ != nullptr; }

  // Holds the thread in the handling of the next event after `move` (an
  // xdotool motion to a place other than the pointer's); whether it held.
  bool holdAfter(const test::XInputTestDisplay& display, const std::string& move) {
    if (!display.xdotool("mousemove 100 100")) return false;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, 5s, [&] { return !events_.empty(); })) return false;
      holdNext_ = true;
    }
    if (!display.xdotool(move)) return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return holding_; });
  }

  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    releasedAt_ = hostNow();
    changed_.notify_all();
  }

  struct Handled {
    InputEvent event;
    double at = 0;
  };
  // Every event so far once one of `type` came (or after five seconds).
  std::vector<Handled> waitFor(Type type) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] {
      return std::any_of(events_.begin(), events_.end(),
                         [&](const Handled& h) { return h.event.type == type; });
    });
    return events_;
  }
  double releasedAt() {
    std::lock_guard lock(mutex_);
    return releasedAt_;
  }

 private:
  void add(const InputEvent& e) {
    std::unique_lock lock(mutex_);
    if (holdNext_) {
      holdNext_ = false;
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    }
    events_.push_back({e, hostNow()});
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holdNext_ = false;
  bool holding_ = false;
  bool released_ = false;
  double releasedAt_ = 0;
  std::vector<Handled> events_;
  std::unique_ptr<InputEventTap> tap_;
};

const HeldTap::Handled* firstOf(const std::vector<HeldTap::Handled>& events, Type type) {
  const auto it = std::find_if(events.begin(), events.end(),
                               [&](const HeldTap::Handled& h) { return h.event.type == type; });
  return it == events.end() ? nullptr : &*it;
}

constexpr double kTimeSlack = 0.02;

TEST_F(XInputSystemIntegrationTest, AnEventHandledLateKeepsTheTimeItHappened) {
  HeldTap tap(input);
  ASSERT_TRUE(tap.isCreated());
  ASSERT_TRUE(tap.holdAfter(display, "mousemove 120 120"));

  const double beforeLeft = hostNow();
  ASSERT_TRUE(display.xdotool("click 1"));
  const double afterLeft = hostNow();
  std::this_thread::sleep_for(400ms);
  const double beforeRight = hostNow();
  ASSERT_TRUE(display.xdotool("click 3"));
  const double afterRight = hostNow();
  std::this_thread::sleep_for(500ms);
  tap.release();
  const std::vector<HeldTap::Handled> events = tap.waitFor(Type::rightMouseUp);
  ASSERT_TRUE(firstOf(events, Type::rightMouseUp));

  const struct {
    Type type;
    double madeAfter;
    double madeBefore;
  } presses[] = {{Type::leftMouseDown, beforeLeft, afterLeft},
                 {Type::rightMouseDown, beforeRight, afterRight}};
  for (const auto& press : presses) {
    const HeldTap::Handled* handled = firstOf(events, press.type);
    ASSERT_TRUE(handled) << static_cast<int>(press.type);
    ASSERT_GE(handled->at, tap.releasedAt()) << "handled late";
    EXPECT_GE(handled->event.timestamp, press.madeAfter - kTimeSlack)
        << static_cast<int>(press.type);
    EXPECT_LE(handled->event.timestamp, press.madeBefore + kTimeSlack)
        << "stamped " << handled->event.timestamp - press.madeBefore << " s after it was made";
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_LE(events[i].event.timestamp, events[i].at) << "not stamped in the future";
    if (i > 0) {
      EXPECT_GE(events[i].event.timestamp, events[i - 1].event.timestamp) << "in order";
    }
  }
}

// The click lands on another application's window that takes pointer
// events itself, and the pointer leaves at once, before the tap handles it.
TEST_F(XInputSystemIntegrationTest, AClickHandledLateKeepsThePlaceItWasMadeAt) {
  const xcb_window_t window = display.otherApplicationWindow(200, 150, 400, 300);
  const std::uint32_t pointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(display.windows().connection(), window, XCB_CW_EVENT_MASK,
                               &pointerEvents);
  display.windows().sync();
  const auto [left, top] = display.windows().rootPosition(window);
  const int clickX = left + 150;
  const int clickY = top + 100;

  HeldTap tap(input);
  ASSERT_TRUE(tap.isCreated());
  ASSERT_TRUE(tap.holdAfter(display, "mousemove 120 120"));
  const std::string click = "mousemove " + std::to_string(clickX) + " " + std::to_string(clickY) +
                            " click 1 mousemove 1700 1000";
  const double before = hostNow();
  ASSERT_TRUE(display.xdotool(click));
  const double after = hostNow();
  std::this_thread::sleep_for(300ms);
  tap.release();
  const std::vector<HeldTap::Handled> events = tap.waitFor(Type::leftMouseUp);

  const HeldTap::Handled* press = firstOf(events, Type::leftMouseDown);
  ASSERT_TRUE(press);
  ASSERT_GE(press->at, tap.releasedAt()) << "handled late";
  constexpr double kPlaceSlack = 2;
  const InputLocation made{static_cast<double>(clickX),
                           static_cast<double>(test::XInputTestDisplay::kScreenHeight - clickY)};
  EXPECT_NEAR(press->event.location.x, made.x, kPlaceSlack);
  EXPECT_NEAR(press->event.location.y, made.y, kPlaceSlack);
  EXPECT_GE(press->event.timestamp, before - kTimeSlack);
  EXPECT_LE(press->event.timestamp, after + kTimeSlack)
      << "stamped " << press->event.timestamp - after << " s after it was made";
  // The move onto the window was seen, though the window takes it.
  const bool movedThere = std::any_of(events.begin(), events.end(), [&](const auto& h) {
    return h.event.type == Type::mouseMoved && h.event.location == made;
  });
  EXPECT_TRUE(movedThere);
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
