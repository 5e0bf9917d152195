#include "platform/credentials/linux/SecretServiceCredentialStore.h"

#include <gio/gio.h>

#include <cstring>

#include "foundation/UserDefaults.h"
#include "platform/credentials/linux/GLibHandles.h"

namespace quendix {

namespace {

const SecretSchema* credentialSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s;
    std::memset(&s, 0, sizeof s);
    s.name = SecretServiceCredentialStore::kSchemaName;
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "service";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "account";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// What one libsecret or D-Bus error means to the caller.
CredentialStatus statusOf(const GError* error) {
  if (error->domain == SECRET_ERROR) {
    switch (error->code) {
      case SECRET_ERROR_IS_LOCKED:
        return CredentialStatus::interactionNotAllowed;
      case SECRET_ERROR_NO_SUCH_OBJECT:
        return CredentialStatus::itemNotFound;
      case SECRET_ERROR_ALREADY_EXISTS:
        return CredentialStatus::duplicateItem;
      default:
        return CredentialStatus::storeFailure;
    }
  }
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        return CredentialStatus::storeUnavailable;
      default:
        return CredentialStatus::storeFailure;
    }
  }
  if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CLOSED) {
    return CredentialStatus::storeUnavailable;
  }
  return CredentialStatus::storeFailure;
}

glib::HashTable attributesOf(const CredentialItemKey& key) {
  return glib::HashTable(secret_attributes_build(credentialSchema(), "service", key.service.c_str(),
                                                 "account", key.account.c_str(), nullptr));
}

glib::Value secretValueOf(const CredentialStore::Bytes& bytes) {
  static const char kEmpty[] = "";
  const char* data = bytes.empty() ? kEmpty : reinterpret_cast<const char*>(bytes.data());
  return glib::Value(secret_value_new(data, static_cast<gssize>(bytes.size()), "text/plain"));
}

// The service and the configured collection; `collection` stays empty when
// the collection does not exist.
struct Connection {
  glib::Service service;
  glib::Collection collection;
};

CredentialStatus connect(const std::string& collectionName, Connection& out) {
  glib::Error error;
  out.service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  if (!out.service) return CredentialStatus::storeUnavailable;

  glib::Error collectionError;
  out.collection.reset(secret_collection_for_alias_sync(out.service.get(), collectionName.c_str(),
                                                        SECRET_COLLECTION_NONE, nullptr,
                                                        collectionError.out()));
  // No error and no collection: the alias names nothing.
  if (collectionError) return statusOf(collectionError.get());
  return CredentialStatus::success;
}

// The items of `key` in the collection, locked ones included; never asks
// to unlock anything.
CredentialStatus search(SecretCollection* collection, const CredentialItemKey& key,
                        glib::ObjectList& out) {
  glib::HashTable attributes = attributesOf(key);
  glib::Error error;
  GList* found = secret_collection_search_sync(collection, credentialSchema(), attributes.get(),
                                               SECRET_SEARCH_ALL, nullptr, error.out());
  if (error) {
    if (found) g_list_free_full(found, g_object_unref);
    return statusOf(error.get());
  }
  out.reset(found);
  return found ? CredentialStatus::success : CredentialStatus::itemNotFound;
}

bool anyLocked(SecretCollection* collection, GList* items) {
  if (secret_collection_get_locked(collection)) return true;
  for (GList* it = items; it != nullptr; it = it->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(it->data))) return true;
  }
  return false;
}

CredentialStatus deleteItem(SecretItem* item) {
  glib::Error error;
  if (secret_item_delete_sync(item, nullptr, error.out())) return CredentialStatus::success;
  return statusOf(error.get());
}

}  // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore()
    : SecretServiceCredentialStore(Settings{}) {}

SecretServiceCredentialStore::SecretServiceCredentialStore(Settings settings)
    : settings_(std::move(settings)) {}

CredentialStatus SecretServiceCredentialStore::update(const CredentialItemKey& key,
                                                      const Bytes& value) {
  std::lock_guard lock(mutex_);
  Connection connection;
  if (auto status = connect(settings_.collection, connection);
      status != CredentialStatus::success) {
    return status;
  }
  if (!connection.collection) return CredentialStatus::itemNotFound;
  glib::ObjectList items;
  if (auto status = search(connection.collection.get(), key, items);
      status != CredentialStatus::success) {
    return status;
  }
  if (anyLocked(connection.collection.get(), items.get())) {
    return CredentialStatus::interactionNotAllowed;
  }
  // One item per key: the first takes the value, strays of an earlier race
  // go, so that every later read sees the same value.
  auto* first = static_cast<SecretItem*>(items.get()->data);
  glib::Value secret = secretValueOf(value);
  glib::Error error;
  if (!secret_item_set_secret_sync(first, secret.get(), nullptr, error.out())) {
    return statusOf(error.get());
  }
  for (GList* it = items.get()->next; it != nullptr; it = it->next) {
    deleteItem(static_cast<SecretItem*>(it->data));
  }
  return CredentialStatus::success;
}

CredentialStatus SecretServiceCredentialStore::add(const CredentialItemKey& key,
                                                   const Bytes& value) {
  std::lock_guard lock(mutex_);
  Connection connection;
  if (auto status = connect(settings_.collection, connection);
      status != CredentialStatus::success) {
    return status;
  }
  // Nowhere to store: never fall back to another place.
  if (!connection.collection) return CredentialStatus::storeUnavailable;
  if (secret_collection_get_locked(connection.collection.get())) {
    return CredentialStatus::interactionNotAllowed;
  }
  glib::ObjectList existing;
  const CredentialStatus found = search(connection.collection.get(), key, existing);
  if (found == CredentialStatus::success) return CredentialStatus::duplicateItem;
  if (found != CredentialStatus::itemNotFound) return found;

  glib::HashTable attributes = attributesOf(key);
  glib::Value secret = secretValueOf(value);
  const std::string label = "Quendix Recorder (" + key.account + ")";
  glib::Error error;
  glib::Item created(secret_item_create_sync(connection.collection.get(), credentialSchema(),
                                             attributes.get(), label.c_str(), secret.get(),
                                             SECRET_ITEM_CREATE_NONE, nullptr, error.out()));
  if (!created) return error ? statusOf(error.get()) : CredentialStatus::storeFailure;
  return CredentialStatus::success;
}

CredentialStatus SecretServiceCredentialStore::remove(const CredentialItemKey& key,
                                                      RemoveMode mode) {
  std::lock_guard lock(mutex_);
  Connection connection;
  if (auto status = connect(settings_.collection, connection);
      status != CredentialStatus::success) {
    return status;
  }
  if (!connection.collection) return CredentialStatus::itemNotFound;
  glib::ObjectList items;
  if (auto status = search(connection.collection.get(), key, items);
      status != CredentialStatus::success) {
    return status;
  }
  if (mode == RemoveMode::standard && anyLocked(connection.collection.get(), items.get())) {
    return CredentialStatus::interactionNotAllowed;
  }
  CredentialStatus result = CredentialStatus::success;
  for (GList* it = items.get(); it != nullptr; it = it->next) {
    const CredentialStatus status = deleteItem(static_cast<SecretItem*>(it->data));
    // An item that vanished meanwhile is as good as deleted.
    if (status != CredentialStatus::success && status != CredentialStatus::itemNotFound) {
      result = status;
    }
  }
  return result;
}

CredentialStatus SecretServiceCredentialStore::copy(const CredentialItemKey& key, Bytes& value) {
  std::lock_guard lock(mutex_);
  Connection connection;
  if (auto status = connect(settings_.collection, connection);
      status != CredentialStatus::success) {
    return status;
  }
  if (!connection.collection) return CredentialStatus::itemNotFound;
  glib::ObjectList items;
  if (auto status = search(connection.collection.get(), key, items);
      status != CredentialStatus::success) {
    return status;
  }
  auto* item = static_cast<SecretItem*>(items.get()->data);
  if (secret_collection_get_locked(connection.collection.get()) || secret_item_get_locked(item)) {
    return CredentialStatus::interactionNotAllowed;
  }
  glib::Error error;
  if (!secret_item_load_secret_sync(item, nullptr, error.out())) return statusOf(error.get());
  glib::Value secret(secret_item_get_secret(item));
  if (!secret) return CredentialStatus::storeFailure;
  gsize length = 0;
  const gchar* data = secret_value_get(secret.get(), &length);
  value.assign(reinterpret_cast<const std::uint8_t*>(data),
               reinterpret_cast<const std::uint8_t*>(data) + length);
  return CredentialStatus::success;
}

SecretServiceCredentialStore::Settings SecretServiceCredentialStore::settingsOf(
    UserDefaults& defaults) {
  Settings settings;
  if (auto collection = defaults.stringForKey(kCollectionSettingKey);
      collection && !collection->empty()) {
    settings.collection = *collection;
  }
  return settings;
}

}  // namespace quendix
