#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ScopedEnv.h"
#include "platform/power/FakeDesktopBus.h"
#include "platform/power/linux/LogindPowerAssertions.h"

// Runs against systemd-logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS
// when set). Where no system bus with logind is reachable the lock test is
// skipped; the test with a bus that has no logind runs wherever dbus-daemon
// is installed.

namespace quendix {
namespace {

using Kind = PowerAssertions::Kind;

struct Inhibitor {
  std::string what, who, why, mode;
  std::uint32_t uid = 0, pid = 0;
};

struct Bus {
  sd_bus* bus = nullptr;
  ~Bus() { sd_bus_flush_close_unref(bus); }
};

bool logindReachable() {
  Bus bus;
  if (sd_bus_open_system(&bus.bus) < 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(bus.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                             "org.freedesktop.login1");
  int owned = 0;
  if (r >= 0) r = sd_bus_message_read(reply, "b", &owned);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return r >= 0 && owned;
}

std::vector<Inhibitor> listInhibitors() {
  Bus bus;
  std::vector<Inhibitor> out;
  if (sd_bus_open_system(&bus.bus) < 0) return out;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r =
      sd_bus_call_method(bus.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "ListInhibitors", &error, &reply, "");
  if (r >= 0 && sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
    const char *what, *who, *why, *mode;
    std::uint32_t uid, pid;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
      out.push_back({what, who, why, mode, uid, pid});
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return out;
}

std::size_t countOurs(const std::string& who) {
  std::size_t n = 0;
  for (const auto& inhibitor : listInhibitors()) {
    if (inhibitor.who == who && inhibitor.pid == static_cast<std::uint32_t>(::getpid())) ++n;
  }
  return n;
}

// logind notices a closed lock on its own event loop, possibly after it
// answered our next call; give it a bounded moment.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(LogindPowerAssertionsIntegrationTest, TakesAndReleasesARealInhibitorLock) {
  if (!logindReachable()) GTEST_SKIP() << "no system bus with systemd-logind on this machine";
  const std::string who = "Quendix Recording - Prevent System Sleep";
  const std::string why = "Recording in progress - integration test";
  {
    LogindPowerAssertions power;
    auto first = power.create(Kind::preventUserIdleSystemSleep, who, why);
    ASSERT_TRUE(first.ok()) << first.code;
    auto second = power.create(Kind::preventUserIdleDisplaySleep, who, std::nullopt);
    ASSERT_TRUE(second.ok()) << second.code;
    EXPECT_NE(first.id, second.id);

    bool found = false;
    for (const auto& inhibitor : listInhibitors()) {
      if (inhibitor.who == who && inhibitor.why == why &&
          inhibitor.pid == static_cast<std::uint32_t>(::getpid())) {
        found = true;
        // Idle only: a suspend the user asks for is never blocked.
        EXPECT_EQ(inhibitor.what, "idle");
        EXPECT_EQ(inhibitor.mode, "block");
      }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(countOurs(who), 2u);

    EXPECT_EQ(power.release(first.id), 0);
    EXPECT_TRUE(eventually([&] { return countOurs(who) == 1; })) << "released by closing its fd";
    EXPECT_EQ(power.release(first.id), -EINVAL);
  }
  EXPECT_TRUE(eventually([&] { return countOurs(who) == 0; }))
      << "the backend's end releases what it still held";
}

// A system bus on which nobody owns org.freedesktop.login1: the calls fail
// with an errno and nothing is held.
TEST(LogindPowerAssertionsIntegrationTest, ABusWithoutLogindRefusesTheLock) {
  quendix::test::PrivateBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon not installed";
  quendix::test::ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
  LogindPowerAssertions power;
  auto taken = power.create(Kind::preventUserIdleSystemSleep, "Quendix — uploading a recording",
                            std::nullopt);
  EXPECT_FALSE(taken.ok());
  EXPECT_LT(taken.code, 0);
  EXPECT_EQ(power.heldCount(), 0u);
  auto delay = power.delaySleep("Quendix", "Closing the recording", [](auto done) { done(); });
  EXPECT_FALSE(delay.ok());
  EXPECT_LT(delay.code, 0);
  EXPECT_FALSE(delay.delay);
}

class DesktopBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus_.address().empty()) GTEST_SKIP() << "dbus-daemon not installed";
  }

  quendix::test::PrivateBus bus_;
  // Both buses of the program are the private one here.
  quendix::test::ScopedEnv system_{"DBUS_SYSTEM_BUS_ADDRESS", bus_.address()};
  quendix::test::ScopedEnv session_{"DBUS_SESSION_BUS_ADDRESS", bus_.address()};
};

// Idle locks in block mode for both kinds; the display kind also keeps the
// screensaver from blanking, and its release ends that with the cookie the
// screensaver gave.
TEST_F(DesktopBusTest, AssertionsTakeIdleLocksAndTheScreenSaver) {
  quendix::test::FakeDesktopServices services(bus_.address(), /*withScreenSaver=*/true);
  ASSERT_TRUE(services.ready());
  LogindPowerAssertions power;
  auto system = power.create(Kind::preventUserIdleSystemSleep, "Quendix Recording - System",
                             std::string("Recording in progress"));
  ASSERT_TRUE(system.ok()) << system.code;
  auto display = power.create(Kind::preventUserIdleDisplaySleep, "Quendix Recording - Display",
                              std::string("Recording in progress - keeping display awake"));
  ASSERT_TRUE(display.ok()) << display.code;

  const auto inhibitors = services.inhibitors();
  ASSERT_EQ(inhibitors.size(), 2u);
  for (const auto& inhibitor : inhibitors) {
    EXPECT_EQ(inhibitor.what, "idle");
    EXPECT_EQ(inhibitor.mode, "block");
  }
  EXPECT_EQ(inhibitors[1].who, "Quendix Recording - Display");
  EXPECT_EQ(inhibitors[1].why, "Recording in progress - keeping display awake");
  auto calls = services.screenSaverCalls();
  ASSERT_EQ(calls.size(), 1u) << "the system kind leaves the screensaver alone";
  EXPECT_EQ(calls[0].member, "Inhibit");
  EXPECT_EQ(calls[0].application, "Quendix Recording - Display");
  EXPECT_EQ(calls[0].reason, "Recording in progress - keeping display awake");

  EXPECT_EQ(power.release(display.id), 0);
  calls = services.screenSaverCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].member, "UnInhibit");
  EXPECT_EQ(calls[1].cookie, calls[0].cookie);
  EXPECT_TRUE(eventually([&] { return !services.isHeld(1); }));
  EXPECT_TRUE(services.isHeld(0));
  EXPECT_EQ(power.release(system.id), 0);
  EXPECT_TRUE(eventually([&] { return !services.isHeld(0); }));
}

TEST_F(DesktopBusTest, WithoutAScreenSaverTheDisplayKindIsTheIdleLockAlone) {
  quendix::test::FakeDesktopServices services(bus_.address(), /*withScreenSaver=*/false);
  ASSERT_TRUE(services.ready());
  LogindPowerAssertions power;
  auto display = power.create(Kind::preventUserIdleDisplaySleep, "Quendix", std::nullopt);
  ASSERT_TRUE(display.ok()) << display.code;
  EXPECT_TRUE(services.isHeld(0));
  EXPECT_EQ(power.release(display.id), 0);
  EXPECT_TRUE(eventually([&] { return !services.isHeld(0); }));
}

// A suspend asked for waits for the handler's `done`, then goes on; after
// the resume a fresh delay holds for the next suspend, which a late `done`
// of the earlier one does not give away.
TEST_F(DesktopBusTest, SleepDelayHoldsASuspendUntilDoneAndRenewsAfterTheResume) {
  quendix::test::FakeDesktopServices services(bus_.address(), /*withScreenSaver=*/false);
  ASSERT_TRUE(services.ready());
  LogindPowerAssertions power;
  std::mutex mutex;
  std::vector<std::function<void()>> asked;
  auto taken = power.delaySleep("Quendix Recording", "Closing the recording", [&](auto done) {
    std::lock_guard lock(mutex);
    asked.push_back(std::move(done));
  });
  ASSERT_TRUE(taken.ok()) << taken.code;
  EXPECT_EQ(taken.limit.count(),
            static_cast<std::int64_t>(quendix::test::FakeDesktopServices::kDelayLimitUsec));
  auto askedCount = [&] {
    std::lock_guard lock(mutex);
    return asked.size();
  };
  auto inhibitors = services.inhibitors();
  ASSERT_EQ(inhibitors.size(), 1u);
  EXPECT_EQ(inhibitors[0].what, "sleep");
  EXPECT_EQ(inhibitors[0].mode, "delay");
  EXPECT_EQ(inhibitors[0].who, "Quendix Recording");
  EXPECT_EQ(inhibitors[0].why, "Closing the recording");

  services.prepareForSleep(true);
  ASSERT_TRUE(eventually([&] { return askedCount() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(services.isHeld(0)) << "held until the handler is done";
  std::function<void()> firstDone;
  {
    std::lock_guard lock(mutex);
    firstDone = asked[0];
  }
  firstDone();
  EXPECT_TRUE(eventually([&] { return !services.isHeld(0); }));

  services.prepareForSleep(false);
  ASSERT_TRUE(eventually([&] { return services.inhibitors().size() == 2; }));
  EXPECT_EQ(services.inhibitors()[1].what, "sleep");
  EXPECT_TRUE(services.isHeld(1));
  firstDone();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(services.isHeld(1)) << "a done of the earlier suspend is void";

  // A suspend whose handler never answers: the resume replaces its lock.
  services.prepareForSleep(true);
  ASSERT_TRUE(eventually([&] { return askedCount() == 2; }));
  services.prepareForSleep(false);
  ASSERT_TRUE(eventually([&] { return services.inhibitors().size() == 3; }));
  EXPECT_TRUE(eventually([&] { return !services.isHeld(1); }));
  EXPECT_TRUE(services.isHeld(2));

  taken.delay.reset();
  EXPECT_TRUE(eventually([&] { return !services.isHeld(2); })) << "given up with the delay";
}

}  // namespace
}  // namespace quendix
