#include <gtest/gtest.h>

#include "account/NetworkStatus.h"
#include "foundation/MainLoop.h"
#include "platform/network_status/fake/FakeNetworkPathMonitor.h"

namespace quendix::test {
namespace {

class NetworkStatusTest : public ::testing::Test {
 protected:
  NetworkStatusTest() {
    auto monitor = std::make_unique<FakeNetworkPathMonitor>();
    monitor_ = monitor.get();
    status_ = std::make_unique<NetworkStatus>(std::move(monitor));
    subscription_ = status_->isOnline().subscribeToChanges(
        [this](const bool& online) { published_.push_back(online); });
  }
  // Reports and waits until the main queue has assigned it.
  void report(NetworkPathStatus path) {
    const std::size_t before = published_.size();
    ASSERT_TRUE(monitor_->report(path));
    ASSERT_TRUE(loop_.runUntil([&] { return published_.size() > before; }));
  }

  MainLoop loop_;
  FakeNetworkPathMonitor* monitor_ = nullptr;
  std::unique_ptr<NetworkStatus> status_;
  std::vector<bool> published_;
  Subscription subscription_;
};

TEST_F(NetworkStatusTest, OnlineUntilTheFirstReport) {
  EXPECT_TRUE(monitor_->isStarted());
  EXPECT_TRUE(status_->isOnline().value());
  report(NetworkPathStatus::unsatisfied);
  EXPECT_FALSE(status_->isOnline().value());
}

TEST_F(NetworkStatusTest, EveryReportIsPublishedAndOnlySatisfiedCountsAsOnline) {
  report(NetworkPathStatus::satisfied);
  report(NetworkPathStatus::satisfied);  // another satisfied network: published again
  report(NetworkPathStatus::requiresConnection);
  report(NetworkPathStatus::unsatisfied);
  EXPECT_EQ(published_, (std::vector<bool>{true, true, false, false}));
}

TEST_F(NetworkStatusTest, ReportOnItsWayWhenTheObjectGoesDoesNothing) {
  ASSERT_TRUE(monitor_->report(NetworkPathStatus::unsatisfied));
  subscription_.reset();
  status_.reset();
  loop_.runPending();  // must not touch the destroyed flag
  SUCCEED();
}

}  // namespace
}  // namespace quendix::test
