#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>

#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "platform/network_status/linux/NetlinkPathMonitor.h"

namespace quendix::test {
namespace {

using namespace std::chrono_literals;
using Route = NetlinkPathMonitor::ResolvedRoute;

TEST(NetlinkPathMonitor, SatisfiedOnlyWhenTheKernelRoutesOutThroughARunningInterface) {
  using Answer = std::optional<NetlinkPathMonitor::RouteAnswer>;
  constexpr int eth0 = 2;
  constexpr int lo = 1;
  const Answer noRoute = NetlinkPathMonitor::RouteAnswer{};
  const Answer unanswered = std::nullopt;
  auto via = [](unsigned type, int interface) {
    return Answer(NetlinkPathMonitor::RouteAnswer(Route{type, interface}));
  };
  struct Case {
    const char* name;
    Answer v4, v6;
    std::set<int> running;
    NetworkPathStatus expected;
  };
  const std::vector<Case> cases = {
      {"IPv4 route", via(RTN_UNICAST, eth0), noRoute, {eth0}, NetworkPathStatus::satisfied},
      {"its interface is down",
       via(RTN_UNICAST, eth0),
       noRoute,
       {},
       NetworkPathStatus::unsatisfied},
      {"no route (subnet routes only)", noRoute, noRoute, {eth0}, NetworkPathStatus::unsatisfied},
      {"reject route", via(RTN_UNREACHABLE, eth0), noRoute, {eth0}, NetworkPathStatus::unsatisfied},
      {"blackhole route", via(RTN_BLACKHOLE, 0), noRoute, {eth0}, NetworkPathStatus::unsatisfied},
      {"IPv6 route", noRoute, via(RTN_UNICAST, eth0), {eth0}, NetworkPathStatus::satisfied},
      {"loopback only", noRoute, via(RTN_UNICAST, lo), {}, NetworkPathStatus::unsatisfied},
      {"IPv6 could not be asked", noRoute, unanswered, {eth0}, NetworkPathStatus::unsatisfied},
      {"the kernel could not be asked at all",
       unanswered,
       unanswered,
       {},
       NetworkPathStatus::satisfied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetlinkPathMonitor::evaluate({c.v4, c.v6}, c.running), c.expected) << c.name;
  }
}

// Netlink messages as the kernel writes them, built field by field.
class NetlinkMessage {
 public:
  explicit NetlinkMessage(std::uint16_t type) { header_.nlmsg_type = type; }
  NetlinkMessage& route(unsigned char type) {
    rtmsg route{};
    route.rtm_family = AF_INET;
    route.rtm_type = type;
    append(&route, sizeof route);
    return *this;
  }
  NetlinkMessage& attribute(unsigned short type, int value) {
    rtattr head{static_cast<unsigned short>(RTA_LENGTH(sizeof value)), type};
    append(&head, sizeof head);
    append(&value, sizeof value);
    return *this;
  }
  NetlinkMessage& error(int code) {
    nlmsgerr error{};
    error.error = code;
    append(&error, sizeof error);
    return *this;
  }
  std::vector<unsigned char> bytes() const {
    nlmsghdr header = header_;
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + payload_.size());
    std::vector<unsigned char> out(NLMSG_HDRLEN);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), payload_.begin(), payload_.end());
    return out;
  }

 private:
  void append(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    payload_.insert(payload_.end(), p, p + size);
    payload_.resize(NLMSG_ALIGN(payload_.size()));
  }
  nlmsghdr header_{};
  std::vector<unsigned char> payload_;
};

TEST(NetlinkPathMonitor, ReadsTheRouteOutOfTheKernelsAnswer) {
  const auto unicast = NetlinkMessage(RTM_NEWROUTE)
                           .route(RTN_UNICAST)
                           .attribute(RTA_TABLE, 254)
                           .attribute(RTA_OIF, 3)
                           .bytes();
  auto truncated = unicast;
  truncated.resize(truncated.size() - 6);
  // Shifted by one byte: the parser must not rely on alignment.
  std::vector<unsigned char> unaligned(1);
  unaligned.insert(unaligned.end(), unicast.begin(), unicast.end());
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::size_t offset;
    std::optional<Route> expected;
  };
  const std::vector<Case> cases = {
      {"a unicast route", unicast, 0, Route{RTN_UNICAST, 3}},
      {"unaligned", unaligned, 1, Route{RTN_UNICAST, 3}},
      {"no route", NetlinkMessage(NLMSG_ERROR).error(-ENETUNREACH).bytes(), 0, std::nullopt},
      {"cut short", truncated, 0, std::nullopt},
      {"empty", {}, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        NetlinkPathMonitor::parseRouteAnswer(c.bytes.data() + c.offset, c.bytes.size() - c.offset),
        c.expected)
        << c.name;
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

// A kernel whose socket fails as often as the test says; a network change
// is a write to the subscription's eventfd.
class ScriptedKernel final : public NetlinkPathMonitor::Kernel {
 public:
  std::atomic<int> failingOpens{0};
  std::atomic<int> failingPolls{0};
  std::atomic<NetworkPathStatus> status{NetworkPathStatus::unsatisfied};

  void change(NetworkPathStatus next) {
    status = next;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd_, &one, sizeof one);
  }
  bool subscribed() const { return fd_ >= 0; }

  int openSubscription() override {
    if (failingOpens > 0) {
      --failingOpens;
      errno = EMFILE;
      return -1;
    }
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_;
  }
  int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    if (failingPolls > 0) {
      --failingPolls;
      errno = EIO;
      return -1;
    }
    return ::poll(fds, count, timeoutMs);
  }
  bool drain(int fd) override {
    std::uint64_t value = 0;
    [[maybe_unused]] auto got = ::read(fd, &value, sizeof value);
    return true;
  }
  void close(int fd) override {
    fd_ = -1;
    ::close(fd);
  }
  NetworkPathStatus currentStatus() override { return status; }

 private:
  std::atomic<int> fd_{-1};
};

TEST(NetlinkPathMonitor, KeepsReportingThroughSocketFailuresAndSaysSo) {
  auto kernel = std::make_shared<ScriptedKernel>();
  kernel->failingOpens = 2;
  kernel->failingPolls = 1;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> logged;
  std::vector<NetworkPathStatus> reports;
  auto waitFor = [&](auto condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return condition(); });
  };

  NetlinkPathMonitor::Options options;
  options.kernel = kernel;
  options.firstRetryDelay = 1ms;
  options.maxRetryDelay = 2ms;
  options.log = [&](std::string_view message) {
    std::lock_guard lock(mutex);
    logged.emplace_back(message);
    changed.notify_all();
  };
  DispatchQueue queue("test.network-status");
  NetlinkPathMonitor monitor(options);
  monitor.start(queue, [&](NetworkPathStatus status) {
    std::lock_guard lock(mutex);
    reports.push_back(status);
    changed.notify_all();
  });

  // Watching again twice: after the failed opens and after the failed poll.
  // Only then is the subscription the one a change is written to; the first
  // may still be closing.
  ASSERT_TRUE(waitFor([&] {
    return std::count(logged.begin(), logged.end(),
                      "Network monitor: watching the network again") == 2 &&
           kernel->subscribed();
  }));
  kernel->change(NetworkPathStatus::satisfied);
  ASSERT_TRUE(waitFor([&] { return reports.back() == NetworkPathStatus::satisfied; }));

  std::lock_guard lock(mutex);
  const std::vector<std::string> expected = {
      "Network monitor: cannot open the netlink socket (Too many open files); trying again in 1 "
      "ms",
      "Network monitor: cannot open the netlink socket (Too many open files); trying again in 2 "
      "ms",
      "Network monitor: watching the network again",
      "Network monitor: waiting for network changes failed (Input/output error); trying again "
      "in 2 ms",
      "Network monitor: watching the network again",
  };
  EXPECT_EQ(logged, expected);
  // The status is read again at every try, so nothing was missed meanwhile.
  EXPECT_GE(reports.size(), 5u);
}

}  // namespace
}  // namespace quendix::test
