#include "account/ui/linux/DBusUserNotifications.h"

#include <gio/gio.h>

namespace quendix {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

std::string takeMessage(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

struct DBusUserNotifications::Connection {
  GDBusConnection* bus = nullptr;
  bool readsMarkup = false;
  ~Connection() {
    if (bus) g_object_unref(bus);
  }
};

DBusUserNotifications::DBusUserNotifications(std::optional<std::string> busAddress)
    : busAddress_(std::move(busAddress)), connection_(std::make_shared<Connection>()) {}

DBusUserNotifications::~DBusUserNotifications() {
  // The queue's blocks hold the connection; wait for them before it goes.
  queue_.sync([] {});
}

void DBusUserNotifications::requestAuthorization(
    std::function<void(bool granted, const std::optional<std::string>& error)> done) {
  queue_.async([this, done = std::move(done)] {
    auto& connection = *connection_;
    GError* error = nullptr;
    if (!connection.bus) {
      connection.bus = busAddress_ ? g_dbus_connection_new_for_address_sync(
                                         busAddress_->c_str(),
                                         static_cast<GDBusConnectionFlags>(
                                             G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                         nullptr, nullptr, &error)
                                   : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
      if (!connection.bus) {
        done(false, takeMessage(error));
        return;
      }
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection.bus, kService, kPath, kService, "GetCapabilities", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      done(false, takeMessage(error));
      return;
    }
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    const gchar* capability = nullptr;
    connection.readsMarkup = false;
    while (g_variant_iter_next(capabilities, "&s", &capability)) {
      if (g_strcmp0(capability, "body-markup") == 0) connection.readsMarkup = true;
    }
    g_variant_iter_free(capabilities);
    g_variant_unref(reply);
    done(true, std::nullopt);
  });
}

void DBusUserNotifications::add(const std::string& identifier, const std::string& title,
                                const std::string& body,
                                std::function<void(const std::optional<std::string>& error)> done) {
  queue_.async([this, identifier, title, body, done = std::move(done)] {
    auto& connection = *connection_;
    if (!connection.bus) {
      done(std::string("not connected to the notification service"));
      return;
    }
    gchar* shown =
        connection.readsMarkup ? g_markup_escape_text(body.c_str(), -1) : g_strdup(body.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "x-quendix-identifier",
                          g_variant_new_string(identifier.c_str()));
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Quendix", 0u, "", title.c_str(), shown,
                                         &actions, &hints, -1);
    g_free(shown);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection.bus, kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
      done(takeMessage(error));
      return;
    }
    g_variant_unref(reply);
    done(std::nullopt);
  });
}

std::string randomUUIDString() {
  gchar* text = g_uuid_string_random();
  std::string uuid = text;
  g_free(text);
  return uuid;
}

}  // namespace quendix
