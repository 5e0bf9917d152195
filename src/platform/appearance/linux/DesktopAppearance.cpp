#include "platform/appearance/linux/DesktopAppearance.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>

namespace quendix {
namespace {

GSettings* settingsIfInstalled(const char* schemaId) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
  if (schema == nullptr) return nullptr;
  g_settings_schema_unref(schema);
  return g_settings_new(schemaId);
}

bool boolean(GSettings* settings, const char* key, bool missing) {
  return settings != nullptr ? g_settings_get_boolean(settings, key) != FALSE : missing;
}

// The portal's value may come wrapped in one or two variants.
bool unwrapUint(GVariant* value, unsigned* out) {
  GVariant* v = g_variant_ref(value);
  while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  const bool ok = g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32);
  if (ok) *out = g_variant_get_uint32(v);
  g_variant_unref(v);
  return ok;
}

#if QUENDIX_DEVELOPER_BUILD
const char* override(const char* name) {
  return std::getenv(name);
}
#else
const char* override(const char*) {
  return nullptr;
}
#endif

class FixedDisplayOptions final : public DisplayOptions {
 public:
  FixedDisplayOptions(bool contrast, bool motion) : contrast_(contrast), motion_(motion) {}
  bool increaseContrast() const override { return contrast_; }
  bool reduceMotion() const override { return motion_; }
  Subscription onChange(std::function<void()>) override { return {}; }

 private:
  bool contrast_;
  bool motion_;
};

class FixedAppearanceSource final : public AppearanceSource {
 public:
  explicit FixedAppearanceSource(ColorScheme scheme) : scheme_(scheme) {}
  ColorScheme colorScheme() const override { return scheme_; }
  Subscription onChange(std::function<void()>) override { return {}; }

 private:
  ColorScheme scheme_;
};

}  // namespace

GSettingsDisplayOptions::GSettingsDisplayOptions() {
  thread_.run([this] {
    a11y_ = settingsIfInstalled("org.gnome.desktop.a11y.interface");
    interface_ = settingsIfInstalled("org.gnome.desktop.interface");
    auto onChanged = +[](GSettings*, gchar*, gpointer self) {
      auto* options = static_cast<GSettingsDisplayOptions*>(self);
      options->read();
      options->changed_.emit();
    };
    for (GSettings* s : {a11y_, interface_})
      if (s != nullptr) g_signal_connect(s, "changed", G_CALLBACK(onChanged), this);
    read();
  });
}

GSettingsDisplayOptions::~GSettingsDisplayOptions() {
  thread_.run([this] {
    for (GSettings* s : {a11y_, interface_})
      if (s != nullptr) {
        g_signal_handlers_disconnect_by_data(s, this);
        g_object_unref(s);
      }
  });
}

void GSettingsDisplayOptions::read() {
  increaseContrast_.store(boolean(a11y_, "high-contrast", false));
  reduceMotion_.store(!boolean(interface_, "enable-animations", true));
}

PortalAppearanceSource::PortalAppearanceSource() {
  thread_.run([this] {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_ == nullptr) return;
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings", "SettingChanged",
        "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
            GVariant* parameters, gpointer self) {
          const gchar* ns = nullptr;
          const gchar* key = nullptr;
          GVariant* value = nullptr;
          if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
          g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
          unsigned scheme = 0;
          if (std::string_view(key) == "color-scheme" && unwrapUint(value, &scheme))
            static_cast<PortalAppearanceSource*>(self)->apply(scheme);
          g_variant_unref(value);
        },
        this, nullptr);
    // A short time-out: with no portal the desktop is taken as light.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    if (reply != nullptr) {
      GVariant* value = g_variant_get_child_value(reply, 0);
      unsigned scheme = 0;
      if (unwrapUint(value, &scheme))
        scheme_.store(scheme == 1 ? ColorScheme::dark : ColorScheme::light);
      g_variant_unref(value);
      g_variant_unref(reply);
    }
  });
}

PortalAppearanceSource::~PortalAppearanceSource() {
  thread_.run([this] {
    if (bus_ == nullptr) return;
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  });
}

void PortalAppearanceSource::apply(unsigned value) {
  const ColorScheme scheme = value == 1 ? ColorScheme::dark : ColorScheme::light;
  if (scheme_.exchange(scheme) != scheme) changed_.emit();
}

std::shared_ptr<AppearanceSource> makeDesktopAppearance() {
  if (const char* forced = override("QUENDIX_COLOR_SCHEME"))
    return std::make_shared<FixedAppearanceSource>(
        std::string_view(forced) == "dark" ? ColorScheme::dark : ColorScheme::light);
  return std::make_shared<PortalAppearanceSource>();
}

std::shared_ptr<DisplayOptions> makeDesktopDisplayOptions() {
  const char* contrast = override("QUENDIX_INCREASE_CONTRAST");
  const char* motion = override("QUENDIX_REDUCE_MOTION");
  if (contrast != nullptr || motion != nullptr)
    return std::make_shared<FixedDisplayOptions>(
        contrast != nullptr && std::string_view(contrast) == "1",
        motion != nullptr && std::string_view(motion) == "1");
  return std::make_shared<GSettingsDisplayOptions>();
}

}  // namespace quendix
