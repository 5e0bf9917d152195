#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "design/HUDContrast.h"
#include "design/HUDPalette.h"
#include "design/panels/StandardWindowHost.h"
#include "foundation/Subscription.h"

namespace quendix::design {

// The palette of a standard window with HUD chrome, kept current with the
// colour scheme and Increase Contrast (scheme changes on the main queue's
// next turn, contrast changes at once), and applied to the window: its
// background becomes the palette's panel colour, and the light-toned `t3`
// palette forces the light scheme on it while the desktop is dark.
//
// The window holds its theme strongly; the theme holds the window weakly.
// Main thread only.
class HUDWindowTheme {
 public:
  HUDWindowTheme(std::shared_ptr<AppearanceSource> appearance, HUDContrast& contrast);

  const HUDPalette& palette() const { return theme_.palette(); }
  // Calls `handler` with each new palette (not with the current one).
  [[nodiscard]] Subscription subscribe(std::function<void(const HUDPalette&)> handler) {
    return theme_.subscribe(std::move(handler));
  }

  void setWindow(std::weak_ptr<StandardWindowHost> window);
  // Re-picks the palette (`increased` absent reads the contrast object),
  // publishes it when it changed, and applies it to the window.
  void refresh(std::optional<bool> increased = std::nullopt);

 private:
  void apply();

  HUDTheme theme_;
  std::weak_ptr<StandardWindowHost> window_;
  Subscription themeObservation_;
};

}  // namespace quendix::design
