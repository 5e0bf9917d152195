#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "foundation/Geometry.h"
#include "upload/ui/UploadCardPanels.h"

namespace quendix {

class UploadCardController;

// The program's card panels: Qt panel windows hosting the card widgets of
// `controller`'s jobs, on the desktop's screens; `trayIconFrame` gives the
// tray icon's frame when it has one, `keepClear` other windows the cards
// leave uncovered.
std::shared_ptr<UploadCardPanels> attachQtUploadCardPanels(
    UploadCardController& controller,
    std::function<std::optional<BottomLeftOriginRect>()> trayIconFrame,
    std::function<std::vector<BottomLeftOriginRect>()> keepClear);

}  // namespace quendix
