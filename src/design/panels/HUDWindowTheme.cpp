#include "design/panels/HUDWindowTheme.h"

namespace quendix::design {

HUDWindowTheme::HUDWindowTheme(std::shared_ptr<AppearanceSource> appearance, HUDContrast& contrast)
    : theme_(std::move(appearance), contrast) {
  // The theme follows the scheme and contrast on its own; each change it
  // publishes reaches the window too.
  themeObservation_ = theme_.subscribe([this](const HUDPalette&) { apply(); });
}

void HUDWindowTheme::setWindow(std::weak_ptr<StandardWindowHost> window) {
  window_ = std::move(window);
}

void HUDWindowTheme::refresh(std::optional<bool> increased) {
  theme_.update(increased);
  apply();
}

void HUDWindowTheme::apply() {
  auto window = window_.lock();
  if (!window) return;
  const HUDPalette& palette = theme_.palette();
  window->setBackground(palette.panel);
  window->setColorScheme(palette.treatment == HUDPalette::Treatment::t3
                             ? std::optional<ColorScheme>(ColorScheme::light)
                             : std::nullopt);
}

}  // namespace quendix::design
