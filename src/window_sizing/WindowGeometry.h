#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "platform/windows/WindowServer.h"

namespace quendix {

// Helpers that relate windows, screens and sizes. Window-server coordinates
// (the window list, element positions) put the origin at the top-left corner
// of the first screen with y growing down; screen coordinates put it at that
// screen's bottom-left corner with y growing up. Both share x and points.
// They keep no state; the ones taking a server talk to it.

// The bounds of a mapped window (window-server coordinates); nothing when it
// is not on screen, or the list gives it no complete bounds.
std::optional<Rect> windowBounds(WindowServer& server, std::uint32_t windowNumber);

// A window-server rectangle in screen coordinates: y = H - y - height, H the
// height of the first screen's frame; unchanged when there is no screen. The
// flip is its own inverse, so it also takes screen rectangles back.
Rect cocoaRect(const Rect& quartzRect, const std::vector<WindowScreen>& screens);

// "<width> × <height>" between left-to-right isolates, both cut to whole
// numbers.
std::string sizeText(double width, double height);

// The first screen (in list order) whose frame meets the window's bounds,
// given in window-server coordinates and flipped before the comparison;
// nothing when no screen does.
std::optional<WindowScreen> screen(const Rect& windowBounds,
                                   const std::vector<WindowScreen>& screens);

}  // namespace quendix
