#include <gtest/gtest.h>

#include <chrono>

#include "design/ToastCenter.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"

namespace quendix::design {
namespace {

using namespace std::chrono_literals;

class ToastCenterTest : public ::testing::Test {
 protected:
  // Moves the clock and runs what its timers posted to the main queue.
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  bool showing(ToastId id) const {
    for (const auto& t : center.toasts())
      if (t.id == id) return true;
    return false;
  }
  std::vector<ToastId> ids() const {
    std::vector<ToastId> out;
    for (const auto& t : center.toasts()) out.push_back(t.id);
    return out;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  RecordingAnnouncer announcer;
  ToastCenter center{announcer};
};

TEST_F(ToastCenterTest, ClosesAfterTheDurationTheActionClosureChooses) {
  struct Case {
    const char* name;
    ToastKind kind;
    bool action;
    bool actionTitle;
    std::optional<double> duration;
    std::optional<Clock::Duration> closesAfter;
  };
  const Case cases[] = {
      {"plain", ToastKind::neutral, false, false, {}, 4s},
      {"with action", ToastKind::success, true, false, {}, 8s},
      {"title without action", ToastKind::info, false, true, {}, 4s},
      {"action button", ToastKind::error, true, true, {}, {}},
      {"given duration", ToastKind::error, true, true, 2.5, 2500ms},
      {"loading", ToastKind::loading, false, false, {}, {}},
      {"loading with duration", ToastKind::loading, false, false, 1.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToastId id = center.show(
        c.kind, "Title", {}, c.actionTitle ? std::optional<std::string>("Undo") : std::nullopt,
        c.duration, c.action ? std::function<void()>([] {}) : nullptr);
    if (!c.closesAfter) {
      advance(1h);
      EXPECT_TRUE(showing(id));
      center.dismiss(id);
      EXPECT_FALSE(showing(id));
      continue;
    }
    advance(*c.closesAfter - 1ms);
    EXPECT_TRUE(showing(id));
    advance(1ms);
    EXPECT_FALSE(showing(id));
  }
}

TEST_F(ToastCenterTest, AToastWithItsActionButtonStaysUntilUsedOrDismissedHoveredOrNot) {
  int copied = 0;
  const auto show = [&] {
    return center.show(ToastKind::error, "No file manager opened the folder",
                       std::string("It\u2019s at /home/user/Videos/Quendix"),
                       std::string("Copy path"), std::nullopt, [&] { ++copied; });
  };
  const ToastId used = show();
  advance(10min);
  EXPECT_TRUE(showing(used));
  center.pauseDismiss(used);
  advance(1min);
  center.resumeDismiss(used);
  advance(10min);
  EXPECT_TRUE(showing(used)) << "the pointer passing over it arms no timer";
  center.performAction(used);
  EXPECT_EQ(copied, 1);
  loop.runPending();
  EXPECT_FALSE(showing(used));

  const ToastId dismissed = show();
  advance(1h);
  center.dismiss(dismissed);
  EXPECT_FALSE(showing(dismissed));
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ToastCenterTest, FourthToastDropsTheOldestAndItsTimer) {
  const ToastId first = center.show(ToastKind::neutral, "1");
  const ToastId second = center.show(ToastKind::neutral, "2");
  const ToastId third = center.show(ToastKind::neutral, "3");
  EXPECT_EQ(clock.pendingTimers(), 3u);
  const ToastId fourth = center.show(ToastKind::neutral, "3");
  EXPECT_EQ(ids(), (std::vector<ToastId>{second, third, fourth}));
  EXPECT_NE(third, fourth) << "the same title is not merged";
  EXPECT_EQ(clock.pendingTimers(), 3u);
  EXPECT_FALSE(showing(first));
}

TEST_F(ToastCenterTest, ZeroOrNegativeDurationClosesOnTheNextTurnNeverInsideShow) {
  for (double duration : {0.0, -3.0}) {
    int changes = 0;
    auto sub = center.subscribe([&] { ++changes; });
    const ToastId id = center.show(ToastKind::success, "Copied", {}, {}, duration);
    EXPECT_TRUE(showing(id));
    EXPECT_EQ(changes, 1);
    loop.runPending();
    EXPECT_FALSE(showing(id)) << duration;
  }
}

TEST_F(ToastCenterTest, LeavingAHoveredToastArmsTheDefaultAgain) {
  const ToastId id = center.show(ToastKind::neutral, "Saved", {}, {}, 2.0);
  advance(1s);
  center.pauseDismiss(id);
  advance(1min);
  EXPECT_TRUE(showing(id));
  center.resumeDismiss(id);
  advance(4s - 1ms);
  EXPECT_TRUE(showing(id));
  advance(1ms);
  EXPECT_FALSE(showing(id));
}

TEST_F(ToastCenterTest, PausedOldestIsStillDroppedAndItsLeaveFindsNothing) {
  const ToastId paused = center.show(ToastKind::neutral, "1");
  center.pauseDismiss(paused);
  center.show(ToastKind::neutral, "2");
  center.show(ToastKind::neutral, "3");
  center.show(ToastKind::neutral, "4");
  EXPECT_FALSE(showing(paused));
  const auto pending = clock.pendingTimers();
  center.resumeDismiss(paused);
  EXPECT_EQ(clock.pendingTimers(), pending);
}

TEST_F(ToastCenterTest, ActionRunsOnceThenTheToastCloses) {
  int runs = 0;
  bool showingDuringAction = false;
  ToastId id = 0;
  id = center.show(ToastKind::error, "Upload failed", "No connection", "Retry", {}, [&] {
    ++runs;
    showingDuringAction = showing(id);
  });
  center.performAction(id);
  center.performAction(id);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(showingDuringAction);
  EXPECT_FALSE(showing(id));
  advance(10s);
  EXPECT_EQ(runs, 1);
}

TEST_F(ToastCenterTest, AnnouncesTitleAndMessage) {
  center.show(ToastKind::success, "Link copied", "Paste it anywhere");
  center.show(ToastKind::info, "Saved");
  EXPECT_EQ(announcer.entries(), (std::vector<RecordingAnnouncer::Entry>{
                                     {"Link copied. Paste it anywhere", Announcer::Priority::high},
                                     {"Saved", Announcer::Priority::high}}));
}

TEST_F(ToastCenterTest, TimersOfADestroyedCentreFireIntoNothing) {
  auto other = std::make_unique<ToastCenter>(announcer, 0);
  const ToastId id = other->show(ToastKind::neutral, "Gone at once");
  EXPECT_TRUE(other->toasts().empty()) << "a limit of 0 drops even the new toast";
  EXPECT_NE(id, 0u);
  other->scheduleDismiss(id + 1, 0.0);
  other.reset();
  advance(10s);
}

}  // namespace
}  // namespace quendix::design
