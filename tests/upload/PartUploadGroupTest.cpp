#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "foundation/DispatchSemaphore.h"
#include "foundation/LockedValue.h"
#include "foundation/Task.h"
#include "upload/multipart/PartUploadGroup.h"

namespace quendix {
namespace {

// Part tasks that run until the test lets them finish, counting how many
// run at once.
struct GatedTasks {
  struct Counts {
    int running = 0;
    int maxRunning = 0;
    std::vector<std::size_t> started;
  };
  LockedValue<Counts> counts;
  LockedValue<std::deque<std::shared_ptr<DispatchSemaphore>>> gates;
  DispatchSemaphore startedSignal{0};

  PartUploadGroup::PartTask make(std::size_t item) {
    return [this, item](std::stop_token) {
      auto gate = std::make_shared<DispatchSemaphore>(0);
      counts.withLock([&](Counts& c) {
        c.maxRunning = std::max(c.maxRunning, ++c.running);
        c.started.push_back(item);
      });
      gates.withLock([&](auto& list) { list.push_back(gate); });
      startedSignal.signal();
      gate->wait();
      counts.withLock([](Counts& c) { --c.running; });
      return UploadedPart{static_cast<std::int64_t>(item) + 1, "e"};
    };
  }
  void releaseOldest() {
    auto gate = gates.withLock([](auto& list) {
      auto first = list.front();
      list.pop_front();
      return first;
    });
    gate->signal();
  }
};

TEST(PartUploadGroup, RunsAtMostSixAtATimeAndStartsEachItemOnce) {
  constexpr std::size_t kItems = 30;
  GatedTasks tasks;
  auto run = Task<std::vector<UploadedPart>>::detached([&](std::stop_token) {
    return PartUploadGroup::run(kItems, 6, [&](std::size_t item) { return tasks.make(item); });
  });
  // Let one task finish each time the group has refilled its six.
  for (std::size_t i = 0; i < 6; ++i) tasks.startedSignal.wait();
  for (std::size_t released = 0; released < kItems; ++released) {
    tasks.releaseOldest();
    if (released + 6 < kItems) tasks.startedSignal.wait();
  }
  const auto parts = run.value();
  const auto counts = tasks.counts.get();
  EXPECT_EQ(counts.maxRunning, 6);
  ASSERT_EQ(parts.size(), kItems);
  auto started = counts.started;
  std::sort(started.begin(), started.end());
  for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(started[i], i);
}

// A task that runs until it is cancelled.
UploadedPart untilCancelled(const std::stop_token& stop) {
  Continuation<int> cancelled;
  std::stop_callback onStop(stop, [&] { cancelled.resume(0); });
  cancelled.await();
  throw CancellationError();
}

TEST(PartUploadGroup, AFailureCancelsTheOthersAndIsThrownOnceTheyHaveEnded) {
  struct Case {
    const char* name;
    bool failInTask;  // else: the item cannot be started
  };
  for (const Case c : {Case{"a task fails", true}, Case{"an item cannot start", false}}) {
    SCOPED_TRACE(c.name);
    auto ended = std::make_shared<LockedValue<int>>(0);
    DispatchSemaphore fiveRunning(0);
    auto makeTask = [&](std::size_t item) -> PartUploadGroup::PartTask {
      if (item == 5) {
        for (int i = 0; i < 5; ++i) fiveRunning.wait();
        if (!c.failInTask) throw std::runtime_error("Missing presigned URL for part 6");
        return [](std::stop_token) -> UploadedPart {
          throw std::runtime_error("Missing presigned URL for part 6");
        };
      }
      if (item > 5) ADD_FAILURE() << "item " << item << " started after the failure";
      return [&, ended](std::stop_token stop) -> UploadedPart {
        fiveRunning.signal();
        struct End {
          std::shared_ptr<LockedValue<int>> ended;
          ~End() {
            ended->withLock([](int& n) { ++n; });
          }
        } end{ended};
        return untilCancelled(stop);
      };
    };
    try {
      PartUploadGroup::run(10, 6, makeTask);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Missing presigned URL for part 6");
    }
    EXPECT_EQ(ended->get(), 5) << "every running task ended before the error was thrown";
  }
}

TEST(PartUploadGroup, AStopCancelsTheRunningTasks) {
  std::stop_source stop;
  DispatchSemaphore running(0);
  auto run = Task<std::vector<UploadedPart>>::detached([&](std::stop_token) {
    return PartUploadGroup::run(
        3, 6,
        [&](std::size_t) -> PartUploadGroup::PartTask {
          return [&](std::stop_token partStop) {
            running.signal();
            return untilCancelled(partStop);
          };
        },
        stop.get_token());
  });
  for (int i = 0; i < 3; ++i) running.wait();
  stop.request_stop();
  EXPECT_THROW(run.value(), CancellationError);
}

}  // namespace
}  // namespace quendix
