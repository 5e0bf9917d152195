#include <gtest/gtest.h>

#include <future>

#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "platform/network_status/linux/NetlinkPathMonitor.h"

namespace quendix::test {
namespace {

const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(NetlinkPathMonitor, SatisfiedOnlyWithADefaultRouteThroughARunningInterface) {
  const std::string v4Default =
      std::string(kHeader) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string v4Subnet =
      std::string(kHeader) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  const std::string v4Reject =
      std::string(kHeader) + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string v6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
  const std::string v6LoopbackOnly =
      "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n";
  struct Case {
    const char* name;
    std::string v4, v6;
    std::set<std::string> running;
    NetworkPathStatus expected;
  };
  const std::vector<Case> cases = {
      {"IPv4 default route", v4Default, "", {"eth0"}, NetworkPathStatus::satisfied},
      {"its interface is down", v4Default, "", {}, NetworkPathStatus::unsatisfied},
      {"subnet route only", v4Subnet, "", {"eth0"}, NetworkPathStatus::unsatisfied},
      {"reject route", v4Reject, "", {"eth0"}, NetworkPathStatus::unsatisfied},
      {"IPv6 default route",
       std::string(kHeader),
       v6Default,
       {"eth0"},
       NetworkPathStatus::satisfied},
      {"loopback only", std::string(kHeader), v6LoopbackOnly, {}, NetworkPathStatus::unsatisfied},
      {"nothing readable", "", "", {"eth0"}, NetworkPathStatus::unsatisfied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetlinkPathMonitor::evaluate(c.v4, c.v6, c.running), c.expected) << c.name;
  }
}

TEST(NetlinkPathMonitor, ReportsOnItsQueueAtStartAndNothingAfterCancel) {
  DispatchQueue queue("test.network-status");
  std::atomic<int> reports{0};
  std::atomic<bool> onQueue{true};
  std::promise<void> first;
  {
    NetlinkPathMonitor monitor;
    monitor.start(queue, [&](NetworkPathStatus) {
      onQueue = onQueue && queue.isCurrent();
      if (++reports == 1) first.set_value();
    });
    // Real time only as a safety net; the report comes at once.
    ASSERT_EQ(first.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    monitor.cancel();
  }
  const int afterCancel = reports;
  queue.sync([] {});
  EXPECT_EQ(reports.load(), afterCancel);
  EXPECT_TRUE(onQueue);
}

}  // namespace
}  // namespace quendix::test
