#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Published.h"
#include "foundation/Signal.h"

namespace quendix {
namespace {

TEST(Signal, CallsHandlersInConnectionOrderAndLateConnectionsFromTheNextEmission) {
  Signal<int> signal;
  std::vector<std::string> calls;
  std::vector<Subscription> subscriptions;
  subscriptions.push_back(signal.connect([&](int v) { calls.push_back("a" + std::to_string(v)); }));
  subscriptions.push_back(signal.connect([&](int v) {
    calls.push_back("b" + std::to_string(v));
    if (subscriptions.size() == 2) {
      subscriptions.push_back(
          signal.connect([&](int w) { calls.push_back("late" + std::to_string(w)); }));
    }
  }));

  signal.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  signal.emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2", "late2"}));
  EXPECT_EQ(signal.handlerCount(), 3u);
}

TEST(Signal, HandlerRemovedDuringEmissionIsNotCalledLaterInIt) {
  Signal<> signal;
  std::vector<std::string> calls;
  Subscription first, second, third;
  first = signal.connect([&] {
    calls.push_back("first");
    first.reset();  // itself
    third.reset();  // one still to come in this emission
  });
  second = signal.connect([&] { calls.push_back("second"); });
  third = signal.connect([&] { calls.push_back("third"); });

  signal.emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  signal.emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
  EXPECT_EQ(signal.handlerCount(), 1u);
}

TEST(Signal, EndingASubscriptionReleasesTheHandlerAndWhatItCaptured) {
  Signal<> signal;
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  Subscription subscription = signal.connect([owned] {});
  owned.reset();
  EXPECT_FALSE(watch.expired());
  subscription.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(signal.handlerCount(), 0u);
}

TEST(Signal, SubscriptionMayOutliveTheSignal) {
  Subscription subscription;
  {
    Signal<int> signal;
    subscription = signal.connect([](int) {});
    EXPECT_TRUE(subscription);
  }
  subscription.reset();  // must not touch the destroyed signal
  EXPECT_FALSE(subscription);
}

TEST(Signal, HandlerMayDestroyTheSignalWhileItEmits) {
  auto signal = std::make_unique<Signal<>>();
  int laterCalls = 0;
  Subscription a = signal->connect([&] { signal.reset(); });
  Subscription b = signal->connect([&] { ++laterCalls; });
  signal->emit();
  EXPECT_EQ(signal, nullptr);
  EXPECT_EQ(laterCalls, 0);  // its signal is gone: not called afterwards
}

TEST(Signal, ConcurrentEmitConnectAndDisconnectFromSeveralThreads) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 400;
  Signal<int> signal;
  std::atomic<long> permanentTotal{0};
  Subscription permanent = signal.connect([&](int v) { permanentTotal += v; });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // Shared, not on the stack: another thread's emission may still be
        // running the handler after we end the subscription.
        auto ownCalls = std::make_shared<std::atomic<int>>(0);
        const auto me = std::this_thread::get_id();
        Subscription mine = signal.connect([ownCalls, me](int) {
          if (std::this_thread::get_id() == me) ++*ownCalls;
        });
        signal.emit(1);
        EXPECT_EQ(ownCalls->load(), 1);
        mine.reset();
        (void)signal.handlerCount();
        signal.emit(1);
        EXPECT_EQ(ownCalls->load(), 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(permanentTotal.load(), 2L * kThreads * kRounds);
  EXPECT_EQ(signal.handlerCount(), 1u);
}

TEST(Published, SubscribeGivesTheCurrentValueThenEachSet) {
  Published<std::string> published("idle");
  std::vector<std::string> seen;
  Subscription subscription = published.subscribe([&](const std::string& v) {
    seen.push_back(v);
    EXPECT_EQ(published.value(), v);  // handlers run outside the value's lock
  });
  published.set("recording");
  published.set("recording");  // equal values still notify
  EXPECT_FALSE(published.setIfChanged("recording"));
  EXPECT_TRUE(published.setIfChanged("paused"));
  EXPECT_EQ(seen, (std::vector<std::string>{"idle", "recording", "recording", "paused"}));

  std::vector<std::string> changesOnly;
  Subscription changes =
      published.subscribeToChanges([&](const std::string& v) { changesOnly.push_back(v); });
  published.set("idle");
  EXPECT_EQ(changesOnly, (std::vector<std::string>{"idle"}));
}

TEST(Published, SubscriptionMayOutliveTheValueAndEndDuringANotice) {
  Subscription outliving;
  {
    Published<int> published(0);
    int calls = 0;
    Subscription self;
    self = published.subscribeToChanges([&](const int&) {
      ++calls;
      self.reset();
    });
    outliving = published.subscribeToChanges([](const int&) {});
    published.set(1);
    published.set(2);
    EXPECT_EQ(calls, 1);
  }
  outliving.reset();
}

TEST(Published, ConcurrentSetsAndSubscribersFromSeveralThreads) {
  Published<int> published(0);
  std::atomic<int> notices{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        Subscription s = published.subscribe([&](const int&) { ++notices; });
        published.set(t * 1000 + i);
        (void)published.value();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread's subscriber saw at least its initial value and its own set.
  EXPECT_GE(notices.load(), 4 * 300 * 2);
}

}  // namespace
}  // namespace quendix
