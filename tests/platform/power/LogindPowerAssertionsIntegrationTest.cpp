#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/power/linux/LogindPowerAssertions.h"
#include "support/ScopedEnv.h"
#include "support/WaitUntil.h"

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
        // logind lists the kinds in an order of its own ("sleep:idle").
        EXPECT_TRUE(inhibitor.what == "idle:sleep" || inhibitor.what == "sleep:idle")
            << inhibitor.what;
        EXPECT_EQ(inhibitor.mode, "block");
      }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(countOurs(who), 2u);

    EXPECT_EQ(power.release(first.id), 0);
    // logind notices a closed lock on its own event loop, possibly after it
    // answered our next call.
    EXPECT_TRUE(test::waitUntil([&] { return countOurs(who) == 1; }))
        << "released by closing its fd";
    EXPECT_EQ(power.release(first.id), -EINVAL);
  }
  EXPECT_TRUE(test::waitUntil([&] { return countOurs(who) == 0; }))
      << "the backend's end releases what it still held";
}

// A system bus on which nobody owns org.freedesktop.login1: the call fails
// with an errno and nothing is held.
TEST(LogindPowerAssertionsIntegrationTest, ABusWithoutLogindRefusesTheLock) {
  if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon not installed";
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  pid_t daemon = ::fork();
  ASSERT_GE(daemon, 0);
  if (daemon == 0) {
    ::dup2(out[1], 1);
    ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string address;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') address.push_back(c);
  ::close(out[0]);
  ASSERT_FALSE(address.empty());

  {
    quendix::test::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", address);
    LogindPowerAssertions power;
    auto taken = power.create(Kind::preventUserIdleSystemSleep, "Quendix — uploading a recording",
                              std::nullopt);
    EXPECT_FALSE(taken.ok());
    EXPECT_LT(taken.code, 0);
    EXPECT_EQ(power.heldCount(), 0u);
  }
  ::kill(daemon, SIGTERM);
  ::waitpid(daemon, nullptr, 0);
}

}  // namespace
}  // namespace quendix
