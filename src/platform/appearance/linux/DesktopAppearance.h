#pragma once

#include <atomic>
#include <memory>

#include "foundation/Signal.h"
#include "platform/appearance/AppearanceSource.h"
#include "platform/appearance/linux/GlibThread.h"

typedef struct _GSettings GSettings;
typedef struct _GDBusConnection GDBusConnection;

namespace quendix {

// Display options from GSettings: org.gnome.desktop.a11y.interface
// high-contrast and org.gnome.desktop.interface enable-animations. A schema
// that is not installed leaves its option off. Changes arrive on a GLib
// thread of our own.
class GSettingsDisplayOptions final : public DisplayOptions {
 public:
  GSettingsDisplayOptions();
  ~GSettingsDisplayOptions() override;

  bool increaseContrast() const override { return increaseContrast_.load(); }
  bool reduceMotion() const override { return reduceMotion_.load(); }
  Subscription onChange(std::function<void()> handler) override {
    return changed_.connect(std::move(handler));
  }

 private:
  void read();

  GlibThread thread_;
  GSettings* a11y_ = nullptr;
  GSettings* interface_ = nullptr;
  std::atomic<bool> increaseContrast_{false};
  std::atomic<bool> reduceMotion_{false};
  Signal<> changed_;
};

// The colour scheme from the desktop settings portal
// (org.freedesktop.appearance color-scheme: 1 prefers dark). No session bus
// or no portal: light.
class PortalAppearanceSource final : public AppearanceSource {
 public:
  PortalAppearanceSource();
  ~PortalAppearanceSource() override;

  ColorScheme colorScheme() const override { return scheme_.load(); }
  Subscription onChange(std::function<void()> handler) override {
    return changed_.connect(std::move(handler));
  }

 private:
  void apply(unsigned value);

  GlibThread thread_;
  GDBusConnection* bus_ = nullptr;
  unsigned subscription_ = 0;
  std::atomic<ColorScheme> scheme_{ColorScheme::light};
  Signal<> changed_;
};

// The desktop's, for the program to make once: the settings portal's
// colour scheme, or in developer builds QUENDIX_COLOR_SCHEME=dark|light when
// set.
std::shared_ptr<AppearanceSource> makeDesktopAppearance();
// The desktop's, for the program to make once: GSettings high contrast and
// enable-animations (off means reduce motion), or in developer builds
// QUENDIX_INCREASE_CONTRAST=1 and QUENDIX_REDUCE_MOTION=1 when set.
std::shared_ptr<DisplayOptions> makeDesktopDisplayOptions();

}  // namespace quendix
