#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TrackerFixture.h"
#include "events/GlobalEventMonitor.h"
#include "foundation/MainLoop.h"
#include "platform/input/fake/FakeInputSystem.h"

namespace quendix::test {

// A tracker wired to a monitor over the fake input system, listening on the
// fixture's area (100, 100, 400, 300) of a 1920 x 1080 screen with another
// application frontmost. Events are written in top-left coordinates and
// milliseconds after the video's start.
class InputFixture : public TrackerFixture {
 protected:
  static constexpr double kScreenHeight = 1080;

  InputFixture() {
    tracker = EventTracker::create(EventTracker::maxBufferedEvents, {monitor, input});
    input->activate(FrontmostApplication{"editor", "Editor", 4242, false});
    loop.runPending();  // primary screen and frontmost application
  }

  // The delayed stop checks and tap teardowns run before the fake goes, and
  // the removals that the tracker's end schedules log before the captured
  // logger does.
  ~InputFixture() override {
    tracker->forceResetEventMonitoring();
    settle();
    records();
    tracker.reset();
    monitor->hasHandlers();
  }

  void settle() {
    loop.runPending();
    advance(std::chrono::seconds(1));
    loop.runPending();
  }

  static InputEvent event(InputEvent::Type type, double x, double y, double ms) {
    InputEvent e;
    e.type = type;
    e.location = {x, kScreenHeight - y};
    e.timestamp = ms;  // milliseconds until `send` turns it into host time
    return e;
  }
  static InputEvent key(std::uint16_t code, std::uint32_t modifiers, double ms,
                        bool repeat = false) {
    InputEvent e = event(InputEvent::Type::keyDown, 300, 250, ms);
    e.keyCode = code;
    e.modifierFlags = modifiers;
    e.isRepeat = repeat;
    return e;
  }
  static InputEvent scroll(double dx, double dy, bool precise, double ms) {
    InputEvent e = event(InputEvent::Type::scrollWheel, 300, 250, ms);
    e.scrollingDeltaX = dx;
    e.scrollingDeltaY = dy;
    e.hasPreciseScrollingDeltas = precise;
    return e;
  }

  // Sends the events through the tap and waits until the handlers are done.
  void send(const std::vector<InputEvent>& events) {
    for (InputEvent e : events) {
      e.timestamp = videoStart + e.timestamp / 1000.0;
      input->send(e);
    }
    monitor->hasHandlers();  // a read behind every event on the handler queue
  }

  // "<word> x,y @t" per record, "cursor" for cursor positions, with the
  // typed text or the scroll's direction and distance.
  std::vector<std::string> described() {
    std::vector<std::string> out;
    for (const TrackedEventData& r : records()) {
      std::string line = r.e ? *r.e : std::string("cursor");
      line += " " + std::to_string(r.x) + "," + std::to_string(r.y) + " @" + std::to_string(r.t);
      if (r.c && r.c->typedText) line += " '" + *r.c->typedText + "'";
      if (r.c && r.c->scrollOrientation) {
        line += " " + *r.c->scrollOrientation + " " + std::to_string(r.c->scrollDistance.value_or(-1));
      }
      out.push_back(line);
    }
    return out;
  }

  MainLoop loop;
  std::shared_ptr<FakeInputSystem> input = std::make_shared<FakeInputSystem>();
  std::shared_ptr<GlobalEventMonitor> monitor = GlobalEventMonitor::create(input);
};

}  // namespace quendix::test
