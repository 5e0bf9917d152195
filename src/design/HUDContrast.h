#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "design/HUDPalette.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

// Whether the HUD shows its Increase Contrast palettes. Follows the desktop's
// display options: each change notice of any option re-reads the setting on
// the main queue, and a change is published only when the answer differs.
//
// Main thread only (construct, read, subscribe, refresh, destroy);
// subscribers are told on the main thread, after the value changed.
class HUDContrast {
 public:
  explicit HUDContrast(std::shared_ptr<DisplayOptions> options);
  ~HUDContrast();
  HUDContrast(const HUDContrast&) = delete;
  HUDContrast& operator=(const HUDContrast&) = delete;

  bool isIncreased() const { return increased_.value(); }
  // Calls `handler` with each new value (not with the current one).
  [[nodiscard]] Subscription subscribe(std::function<void(bool)> handler);

  // A developer switch: while on, `refresh` treats Increase Contrast as on.
  // Takes effect at the next refresh.
  void setDebugForceIncreased(bool on) { debugForceIncreased_ = on; }
  bool debugForceIncreased() const { return debugForceIncreased_; }

  // Re-reads the setting; publishes only when the answer changed.
  void refresh();

 private:
  std::shared_ptr<DisplayOptions> options_;
  Published<bool> increased_;
  bool debugForceIncreased_ = false;
  std::shared_ptr<HUDContrast*> self_;
  Subscription observer_;
};

// Whether motion gives way to the desktop's Reduce Motion (animations
// off). Follows the display options like HUDContrast: re-read on the main
// queue after each change notice, published only when it changed.
//
// Main thread only.
class ReduceMotion {
 public:
  explicit ReduceMotion(std::shared_ptr<DisplayOptions> options);
  ~ReduceMotion();
  ReduceMotion(const ReduceMotion&) = delete;
  ReduceMotion& operator=(const ReduceMotion&) = delete;

  bool isOn() const { return on_.value(); }
  // Calls `handler` with each new value (not with the current one).
  [[nodiscard]] Subscription subscribe(std::function<void(bool)> handler);

 private:
  std::shared_ptr<DisplayOptions> options_;
  Published<bool> on_;
  std::shared_ptr<ReduceMotion*> self_;
  Subscription observer_;
};

// The palette of a window or panel, kept current with the colour scheme and
// Increase Contrast. A new palette is published only when it differs from the
// one in force, so listeners hear of real changes only.
//
// Main thread only; scheme changes are taken up on the main queue.
class HUDTheme {
 public:
  HUDTheme(std::shared_ptr<AppearanceSource> appearance, HUDContrast& contrast);
  ~HUDTheme();
  HUDTheme(const HUDTheme&) = delete;
  HUDTheme& operator=(const HUDTheme&) = delete;

  const HUDPalette& palette() const { return palette_; }
  // Calls `handler` with each new palette (not with the current one).
  [[nodiscard]] Subscription subscribe(std::function<void(const HUDPalette&)> handler);

  // Re-resolves; `increased` absent reads the contrast object.
  void update(std::optional<bool> increased = std::nullopt);

 private:
  std::shared_ptr<AppearanceSource> appearance_;
  HUDContrast& contrast_;
  HUDPalette palette_;
  Signal<const HUDPalette&> changed_;
  std::shared_ptr<HUDTheme*> self_;
  Subscription appearanceObservation_;
  Subscription contrastObservation_;
};

}  // namespace quendix::design
