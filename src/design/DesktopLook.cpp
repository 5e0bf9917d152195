#include "design/DesktopLook.h"

#include <stdexcept>

#include "foundation/NeverDestroyed.h"

namespace quendix::design {
namespace {

struct Installed {
  std::shared_ptr<AppearanceSource> appearance;
  std::shared_ptr<DisplayOptions> displayOptions;
  bool read = false;
};

Installed& installed() {
  static NeverDestroyed<Installed> look;
  return *look;
}

const Installed& readInstalled() {
  Installed& look = installed();
  if (!look.appearance)
    throw std::logic_error("the desktop look is used before the program installed it");
  look.read = true;
  return look;
}

}  // namespace

void DesktopLook::install(std::shared_ptr<AppearanceSource> appearance,
                          std::shared_ptr<DisplayOptions> displayOptions) {
  if (!appearance || !displayOptions)
    throw std::invalid_argument("the desktop look installed lacks a facility");
  Installed& look = installed();
  if (look.read && (look.appearance != appearance || look.displayOptions != displayOptions))
    throw std::logic_error("the desktop look is installed after it was read");
  look.appearance = std::move(appearance);
  look.displayOptions = std::move(displayOptions);
}

const std::shared_ptr<AppearanceSource>& DesktopLook::appearance() {
  return readInstalled().appearance;
}

const std::shared_ptr<DisplayOptions>& DesktopLook::displayOptions() {
  return readInstalled().displayOptions;
}

}  // namespace quendix::design
