#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "account/AccountTestSupport.h"
#include "account/WorkspaceTargetStore.h"
#include "account/ui/WorkspaceAlerts.h"
#include "account/ui/linux/DBusUserNotifications.h"
#include "foundation/MainLoop.h"
#include "shell/Alert.h"
#include "shell/DifferentAccountChoice.h"
#include "shell/fake/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

namespace quendix::test {
namespace {

TEST(WorkspaceNoticeBody, MergesTheStartAndCompletionNotices) {
  using O = std::optional<std::string>;
  struct Case {
    O start;
    O completion;
    O body;
  };
  const Case cases[] = {
      {"Saved to Design.", "Saved to Design.", "Saved to Design."},
      {"Saved to Design.", "Moved to Sales.", "Saved to Design.\nMoved to Sales."},
      {std::nullopt, "Moved to Sales.", "Moved to Sales."},
      {"Saved to Design.", std::nullopt, "Saved to Design."},
      {"", "Moved to Sales.", "Moved to Sales."},
      {"Saved to Design.", "", "Saved to Design."},
      {"", "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(workspaceNoticeBody(c.start, c.completion), c.body);
}

// org.freedesktop.Notifications on a private bus, on a thread of its own:
// records what it is sent and answers that it reads markup.
class FakeNotificationService {
 public:
  struct Received {
    std::string summary;
    std::string body;
    std::string identifier;
  };

  explicit FakeNotificationService(std::string address) : address_(std::move(address)) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  ~FakeNotificationService() {
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }

  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  static constexpr const char* kIntrospection =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
      "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
      "<arg type='u' direction='out'/></method>"
      "</interface></node>";

  static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* service = static_cast<FakeNotificationService*>(self);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      const gchar* capabilities[] = {"body", "body-markup", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
      return;
    }
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    GVariant* hints = nullptr;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, nullptr, nullptr, &summary, &body,
                  nullptr, &hints, nullptr);
    const gchar* identifier = "";
    g_variant_lookup(hints, "x-quendix-identifier", "&s", &identifier);
    {
      std::lock_guard lock(service->mutex_);
      service->received_.push_back({summary, body, identifier});
    }
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u)", static_cast<guint32>(service->received_.size())));
  }

  void run() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &FakeNotificationService::call, nullptr, nullptr, {}};
    const guint object =
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    g_main_loop_run(loop_);
    g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(node);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  const std::string address_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::vector<Received> received_;
};

class WorkspaceAlertsTest : public AuthFixture {
 protected:
  WorkspaceAlertsTest() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    address_ = g_test_dbus_get_bus_address(bus_);
    store_ = WorkspaceTargetStore::make({.auth = &auth_,
                                         .workspaceEndpoints = nullptr,
                                         .userEndpoints = nullptr,
                                         .defaults = defaults_.get(),
                                         .notifications = &notifications_});
  }
  ~WorkspaceAlertsTest() override {
    EXPECT_TRUE(loop_.runUntil([&] { return store_.use_count() == 1; }));
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  // A recording that started from a web link, with the service's remark.
  void startFromLink(std::optional<std::string> startNotice) {
    store_->acceptHandOff("team-1", "project-1", "user-1");
    store_->setPendingStartNotice(std::move(startNotice));
  }
  void expectHandOffCleared() {
    EXPECT_EQ(store_->currentHandOff().has_value(), false);
    EXPECT_EQ(store_->pendingStartNotice(), std::nullopt);
  }
  std::function<std::string()> uuids() {
    return [this] { return "UUID-" + std::to_string(++uuids_); };
  }

  AuthService auth_{dependencies()};
  std::shared_ptr<WorkspaceTargetStore> store_;
  GTestDBus* bus_ = nullptr;
  std::string address_;
  int uuids_ = 0;
};

TEST_F(WorkspaceAlertsTest, TheMergedNoticeReachesTheNotificationService) {
  FakeNotificationService service(address_);
  DBusUserNotifications notifications(address_);
  struct Case {
    std::optional<std::string> start;
    std::optional<std::string> completion;
    std::optional<std::string> body;  // as the service receives it
  };
  const Case cases[] = {
      {"Saved to Design.", "Saved to Design.", "Saved to Design."},
      {"Saved to Design.", "Moved to <Sales> & co.",
       "Saved to Design.\nMoved to &lt;Sales&gt; &amp; co."},
      {"", "", std::nullopt},
      {std::nullopt, "Moved to Sales.", "Moved to Sales."},
  };
  std::size_t expected = 0;
  for (const auto& c : cases) {
    startFromLink(c.start);
    showWorkspaceNotice(*store_, c.completion, notifications, uuids());
    expectHandOffCleared();
    if (!c.body) continue;
    ++expected;
    ASSERT_TRUE(waitUntil([&] { return service.received().size() == expected; }));
    const auto got = service.received().back();
    EXPECT_EQ(got.summary, kWorkspaceNoticeTitle);
    EXPECT_EQ(got.body, *c.body);
  }
  // Nothing to show: nothing logged or sent.
  EXPECT_EQ(logs_.count("Workspace notice: "), expected);
  // Each notification has an identifier of its own.
  const auto all = service.received();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].identifier, std::string(kWorkspaceNoticeIdPrefix) + "UUID-1");
  EXPECT_NE(all[0].identifier, all[1].identifier);
}

TEST_F(WorkspaceAlertsTest, WithoutANotificationServiceTheNoticeIsLogged) {
  DBusUserNotifications notifications(address_);
  startFromLink("Saved to Design.");
  showWorkspaceNotice(*store_, std::nullopt, notifications, uuids());
  expectHandOffCleared();
  EXPECT_TRUE(logs_.contains("Workspace notice: Saved to Design."));
  EXPECT_TRUE(
      waitUntil([&] { return logs_.contains("Could not request notification authorization: "); }));
}

TEST(DifferentAccountQuestion, AnswersByButtonAndCancelsOnAnythingElse) {
  MainLoop loop;  // the alert runs on the main thread: this one
  struct Case {
    int response;
    DifferentAccountChoice choice;
  };
  const Case cases[] = {
      {1000, DifferentAccountChoice::switchToBrowserAccount},
      {1001, DifferentAccountChoice::keepAppAccount},
      {1002, DifferentAccountChoice::cancel},
      {1003, DifferentAccountChoice::cancel},
      {-1, DifferentAccountChoice::cancel},
      {kAlertStoppedResponse, DifferentAccountChoice::cancel},
  };
  for (const auto& c : cases) {
    RecordingAlertPresenter presenter;
    presenter.modalAnswers.push_back(c.response);
    Alert alert(presenter);
    EXPECT_EQ(confirmDifferentAccount(alert, std::string("ada@x.test")), c.choice) << c.response;
    ASSERT_EQ(presenter.shown.size(), 1u);
    const auto& buttons = presenter.shown[0].request.buttons;
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1], "Keep recording as ada@x.test");
  }
}

}  // namespace
}  // namespace quendix::test
