#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/DispatchGroup.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(DispatchQueue, SerialQueueRunsBlocksOneAtATimeInSubmissionOrder) {
  DispatchQueue queue("com.quendix.test.serial");
  std::vector<int> order;  // touched on `queue` only
  std::atomic<int> inFlight{0};
  std::atomic<int> overlaps{0};
  DispatchGroup group;
  for (int i = 0; i < 200; ++i) {
    group.async(queue, [&, i] {
      if (inFlight.fetch_add(1) != 0) ++overlaps;
      order.push_back(i);
      std::this_thread::yield();
      inFlight.fetch_sub(1);
    });
  }
  group.wait();
  EXPECT_EQ(overlaps.load(), 0);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

// Blocks before a barrier are all running (each waits on a gate, which also
// shows the pool grows past its width when blocks wait); the barrier must
// wait for every one of them, run alone, and hold back every later block.
TEST(DispatchQueue, BarrierWaitsForEarlierBlocksRunsAloneAndHoldsBackLaterOnes) {
  DispatchQueue queue("com.quendix.test.concurrent", DispatchQueue::Kind::concurrent);
  const int before = 2 * static_cast<int>(std::thread::hardware_concurrency()) + 8;
  const int after = 16;
  DispatchSemaphore arrived(0), gate(0);
  std::atomic<int> inFlight{0}, finishedBefore{0}, startedAfter{0};
  std::atomic<bool> barrierRan{false};
  std::atomic<int> faults{0};

  for (int i = 0; i < before; ++i) {
    queue.async([&] {
      inFlight.fetch_add(1);
      arrived.signal();
      gate.wait();
      inFlight.fetch_sub(1);
      finishedBefore.fetch_add(1);
    });
  }
  for (int i = 0; i < before; ++i) arrived.wait();  // all running at once

  queue.asyncBarrier([&] {
    if (finishedBefore.load() != before || inFlight.load() != 0 || startedAfter.load() != 0) {
      ++faults;
    }
    inFlight.fetch_add(1);
    for (int spin = 0; spin < 1000; ++spin) std::this_thread::yield();
    if (inFlight.load() != 1) ++faults;
    inFlight.fetch_sub(1);
    barrierRan = true;
  });
  for (int i = 0; i < after; ++i) {
    queue.async([&] {
      if (!barrierRan.load()) ++faults;
      startedAfter.fetch_add(1);
      inFlight.fetch_add(1);
      std::this_thread::yield();
      inFlight.fetch_sub(1);
    });
  }
  for (int i = 0; i < before; ++i) gate.signal();

  queue.syncBarrier([&] {
    EXPECT_EQ(startedAfter.load(), after);
    EXPECT_EQ(inFlight.load(), 0);
  });
  EXPECT_TRUE(barrierRan.load());
  EXPECT_EQ(faults.load(), 0);
}

TEST(DispatchQueue, ConcurrentQueueRunsBlocksAtTheSameTime) {
  DispatchQueue queue("com.quendix.test.concurrent", DispatchQueue::Kind::concurrent);
  DispatchSemaphore first(0), second(0);
  DispatchGroup group;
  // Each block waits for the other: a queue running them one at a time
  // would hang here.
  group.async(queue, [&] {
    first.signal();
    second.wait();
  });
  group.async(queue, [&] {
    second.signal();
    first.wait();
  });
  group.wait();
}

// The hops that inline-or-hop helpers make: none may deadlock, and each
// block sees the queues it runs for as current.
TEST(DispatchQueue, PerformOnRunsInlineWhenTheCallerAlreadyServesTheQueue) {
  for (auto kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
    SCOPED_TRACE(kind == DispatchQueue::Kind::serial ? "serial" : "concurrent");
    DispatchQueue a("com.quendix.test.a", kind);
    DispatchQueue b("com.quendix.test.b");
    DispatchQueue c("com.quendix.test.c");

    // A onto itself.
    int value = 0;
    a.sync([&] { value = performOn(a, [&] { return a.isCurrent() ? 1 : -1; }); });
    EXPECT_EQ(value, 1);

    // A -> sync B -> performOn A; and A -> sync B -> sync C -> performOn A, B.
    std::vector<std::string> seen;
    a.sync([&] {
      b.sync([&] {
        performOn(a, [&] { seen.push_back(a.isCurrent() && b.isCurrent() ? "a in b" : "?"); });
        c.sync([&] {
          performOn(a, [&] { seen.push_back("a in c"); });
          performOn(b, [&] { seen.push_back("b in c"); });
          seen.push_back(c.isCurrent() ? "c" : "?");
        });
      });
      // Back on A: B and C are no longer current.
      seen.push_back(!b.isCurrent() && !c.isCurrent() ? "a alone" : "?");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a in b", "a in c", "b in c", "c", "a alone"}));

    // Outside every block, nothing is current, so performOn hops.
    EXPECT_FALSE(a.isCurrent());
    EXPECT_FALSE(b.isCurrent());
    bool ranOnA = false;
    performOn(a, [&] { ranOnA = a.isCurrent(); });
    EXPECT_TRUE(ranOnA);
  }
}

TEST(DispatchQueue, AsyncBlockDoesNotInheritTheQueuesOfItsPoster) {
  DispatchQueue a("com.quendix.test.a"), b("com.quendix.test.b");
  bool aCurrentInB = true;
  a.sync([&] { b.async([&] { aCurrentInB = a.isCurrent(); }); });
  b.sync([] {});
  EXPECT_FALSE(aCurrentInB);
}

TEST(DispatchQueue, SyncRethrowsTheBlocksException) {
  DispatchQueue queue("com.quendix.test.serial");
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("disk full"); }), std::runtime_error);
  int after = 0;
  queue.sync([&] { after = 1; });  // the queue still works
  EXPECT_EQ(after, 1);
}

TEST(DispatchQueue, BlocksSubmittedBeforeTheLastHandleGoesStillRun) {
  std::atomic<int> ran{0};
  DispatchGroup group;
  DispatchSemaphore gate(0);
  {
    DispatchQueue queue("com.quendix.test.dropped");
    for (int i = 0; i < 50; ++i) group.async(queue, [&] { ran.fetch_add(1); });
    group.async(queue, [&gate] { gate.wait(); });
    for (int i = 0; i < 50; ++i) group.async(queue, [&] { ran.fetch_add(1); });
    gate.signal();
  }
  group.wait();  // the group also covers the gate's block, so `gate` outlives it
  EXPECT_EQ(ran.load(), 100);
}

TEST(DispatchQueue, SerialQueueRunsOnAnotherThreadOnceIdleAgain) {
  // A worker that ended after idling must be replaced by a new one.
  DispatchQueue queue("com.quendix.test.serial");
  for (int round = 0; round < 3; ++round) {
    std::thread::id worker;
    queue.sync([&] { worker = std::this_thread::get_id(); });
    EXPECT_NE(worker, std::this_thread::get_id());
  }
}

using DispatchQueueDeathTest = ::testing::Test;

TEST_F(DispatchQueueDeathTest, AffinityCheckNamesTheFunctionAndTheQueue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DispatchQueue queue("com.quendix.pendingUploads");
  queue.sync([&] { detail::checkOnQueue(queue, "addUpload"); });  // passes on the queue
  EXPECT_DEATH(detail::checkOnQueue(queue, "addUpload"),
               "addUpload must run on \"com.quendix.pendingUploads\"");
}

TEST_F(DispatchQueueDeathTest, SyncOntoTheSerialQueueItRunsOnEndsWithAClearMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DispatchQueue queue("com.quendix.test.self");
  EXPECT_DEATH(queue.sync([&] { queue.sync([] {}); }), "use performOn.*com.quendix.test.self");
}

}  // namespace
}  // namespace quendix
