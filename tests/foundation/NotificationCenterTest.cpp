#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NotificationCenter.h"

namespace quendix {
namespace {

TEST(NotificationCenter, DeliversToObserversOfTheNameInOrderOnThePostingThread) {
  NotificationCenter center;
  std::vector<std::string> calls;
  const auto postingThread = std::this_thread::get_id();
  int sender = 0;

  center.addObserver("upload.finished", [&](const Notification& n) {
    EXPECT_EQ(std::this_thread::get_id(), postingThread);
    EXPECT_EQ(n.object, &sender);
    EXPECT_EQ(std::any_cast<std::string>(n.userInfo.at("id")), "abc");
    calls.push_back("first");
  });
  center.addObserver("upload.started", [&](const Notification&) { calls.push_back("other"); });
  Subscription second =
      center.observe("upload.finished", [&](const Notification&) { calls.push_back("second"); });

  center.post("upload.finished", {{"id", std::string("abc")}}, &sender);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST(NotificationCenter, ObserversRemovedByTokenSubscriptionOrDuringAPost) {
  NotificationCenter center;
  std::vector<std::string> calls;
  NotificationCenter::ObserverToken later = 0;
  NotificationCenter::ObserverToken self = 0;
  self = center.addObserver("n", [&](const Notification&) {
    calls.push_back("self");
    center.removeObserver(self);
    center.removeObserver(later);  // not yet called in this post: skipped
  });
  center.addObserver("n", [&](const Notification&) { calls.push_back("stays"); });
  later = center.addObserver("n", [&](const Notification&) { calls.push_back("later"); });
  Subscription viaSubscription =
      center.observe("n", [&](const Notification&) { calls.push_back("subscribed"); });

  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "stays", "subscribed"}));
  calls.clear();
  viaSubscription.reset();
  center.removeObserver(12345);  // unknown tokens are ignored
  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"stays"}));
}

TEST(NotificationCenter, SubscriptionMayOutliveTheCenter) {
  Subscription subscription;
  {
    NotificationCenter center;
    subscription = center.observe("n", [](const Notification&) {});
  }
  subscription.reset();
}

TEST(NotificationCenter, ConcurrentPostsAndObserverChangesFromSeveralThreads) {
  NotificationCenter center;
  std::atomic<int> steadyCalls{0};
  Subscription steady = center.observe("tick", [&](const Notification&) { ++steadyCalls; });
  constexpr int kThreads = 6;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // Shared, not on the stack: another thread's post may still be
        // running the handler after it is removed.
        auto ownCalls = std::make_shared<std::atomic<int>>(0);
        const auto me = std::this_thread::get_id();
        auto token = center.addObserver("tick", [ownCalls, me](const Notification&) {
          if (std::this_thread::get_id() == me) ++*ownCalls;
        });
        center.post("tick");
        EXPECT_EQ(ownCalls->load(), 1);
        center.removeObserver(token);
        center.post("tick");
        EXPECT_EQ(ownCalls->load(), 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(steadyCalls.load(), 2 * kThreads * kRounds);
}

}  // namespace
}  // namespace quendix
