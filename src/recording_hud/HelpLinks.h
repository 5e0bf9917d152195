#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "design/panels/Screens.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"

namespace quendix {
class UrlOpener;
}

namespace quendix::hud {

// The privacy panes the program would send the user to, with their anchors.
enum class PrivacyPane : std::uint8_t {
  screenRecording = 0,
  microphone = 1,
  camera = 2,
  accessibility = 3,
  inputMonitoring = 4,
};

const char* privacyPaneAnchor(PrivacyPane pane);

// The help site's base address: https, no path.
inline constexpr const char* helpSiteURL = "https://help.quendix.com";

// The status item's frame in bottom-left-origin points, from the tray's
// anchor (top-left origin) flipped against the first screen; nothing
// without an anchor.
std::optional<BottomLeftOriginRect> statusItemButtonFrame(const std::optional<Rect>& trayAnchor,
                                                          const design::Screens& screens);

// Opens the help site in the default browser; `done` says whether it
// opened (false at once when the address is not one that may be opened).
void openHelpSite(UrlOpener& opener, Required<std::function<void(bool opened)>> done);

// The desktop has no privacy panes to open: the request is logged only.
void openPrivacyPane(PrivacyPane pane);

}  // namespace quendix::hud
