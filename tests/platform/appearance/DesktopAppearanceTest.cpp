#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/appearance/linux/DesktopAppearance.h"
#include "platform/appearance/linux/GlibThread.h"

namespace quendix {
namespace {

// A private session bus for this test process, so the portal below is the
// only one the source can find.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    int out[2];
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::pipe(out) != 0) return;
    daemon_ = ::fork();
    if (daemon_ == 0) {
      ::dup2(out[1], 1);
      ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(out[0]);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateSessionBus() {
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }
  bool running() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

// The settings portal's Read and SettingChanged for the colour scheme.
class FakePortal {
 public:
  FakePortal(const std::string& address, unsigned scheme) : scheme_(scheme) {
    thread_.run([&] {
      bus_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
          "<node><interface name='org.freedesktop.portal.Settings'>"
          "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
          "<arg type='v' direction='out'/></method></interface></node>",
          nullptr);
      static const GDBusInterfaceVTable vtable{
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
              GDBusMethodInvocation* invocation, gpointer self) {
            auto* portal = static_cast<FakePortal*>(self);
            g_dbus_method_invocation_return_value(
                invocation,
                g_variant_new("(v)",
                              g_variant_new_variant(g_variant_new_uint32(portal->scheme_.load()))));
          },
          nullptr,
          nullptr,
          {}};
      g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop",
                                        info->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* reply = g_dbus_connection_call_sync(
          bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (reply != nullptr) g_variant_unref(reply);
    });
  }
  ~FakePortal() {
    thread_.run([&] { g_object_unref(bus_); });
  }

  void change(unsigned scheme) {
    scheme_ = scheme;
    thread_.run([&] {
      g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                    "org.freedesktop.portal.Settings", "SettingChanged",
                                    g_variant_new("(ssv)", "org.freedesktop.appearance",
                                                  "color-scheme", g_variant_new_uint32(scheme)),
                                    nullptr);
      g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    });
  }

 private:
  std::atomic<unsigned> scheme_;
  GlibThread thread_;
  GDBusConnection* bus_ = nullptr;
};

bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(PortalAppearanceSourceTest, ReadsTheSchemeAndFollowsItsChanges) {
  PrivateSessionBus bus;
  if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not installed";
  FakePortal portal(bus.address(), 1);
  PortalAppearanceSource source;
  EXPECT_EQ(source.colorScheme(), ColorScheme::dark);
  std::atomic<int> changes{0};
  auto sub = source.onChange([&] { ++changes; });
  portal.change(0);
  ASSERT_TRUE(waitFor([&] { return changes.load() == 1; }));
  EXPECT_EQ(source.colorScheme(), ColorScheme::light);
  portal.change(2);  // "no preference" is light as well: no change
  portal.change(1);
  ASSERT_TRUE(waitFor([&] { return changes.load() == 2; }));
  EXPECT_EQ(source.colorScheme(), ColorScheme::dark);
}

TEST(PortalAppearanceSourceTest, NoPortalMeansLight) {
  PrivateSessionBus bus;
  if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not installed";
  PortalAppearanceSource source;
  EXPECT_EQ(source.colorScheme(), ColorScheme::light);
}

}  // namespace
}  // namespace quendix
