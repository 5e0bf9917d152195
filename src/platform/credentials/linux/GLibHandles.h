#pragma once

#include <glib.h>
#include <libsecret/secret.h>

#include <memory>

namespace quendix::glib {

// Owners of the GLib and libsecret objects the Secret Service backend
// holds; each releases its object the one way GLib wants.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ObjectListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using Service = std::unique_ptr<SecretService, ObjectUnref>;
using Collection = std::unique_ptr<SecretCollection, ObjectUnref>;
using Item = std::unique_ptr<SecretItem, ObjectUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using HashTable = std::unique_ptr<GHashTable, HashTableUnref>;
using ObjectList = std::unique_ptr<GList, ObjectListFree>;
using Value = std::unique_ptr<SecretValue, SecretValueUnref>;

// Collects the GError of one call: `Error e; call(..., e.out());`.
class Error {
 public:
  GError** out() { return &raw_; }
  GError* get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  ~Error() {
    if (raw_) g_error_free(raw_);
  }

 private:
  GError* raw_ = nullptr;
};

}  // namespace quendix::glib
