#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "foundation/Geometry.h"
#include "upload/ui/UploadCardPanels.h"

namespace quendix {

class DisplayOptions;
class UploadCardController;
namespace design {
class PanelEnvironment;
}

// The program's card panels: Qt panel windows hosting the card widgets of
// `controller`'s jobs, on the desktop's screens; `trayIconFrame` gives the
// tray icon's frame when it has one, `keepClear` other windows the cards
// leave uncovered. Each card takes Reduce Motion from `displayOptions` as it
// is made. The panels are of `panels`, placed on its screens.
std::shared_ptr<UploadCardPanels> attachQtUploadCardPanels(
    UploadCardController& controller,
    std::function<std::optional<BottomLeftOriginRect>()> trayIconFrame,
    std::function<std::vector<BottomLeftOriginRect>()> keepClear,
    std::shared_ptr<DisplayOptions> displayOptions, design::PanelEnvironment& panels);

}  // namespace quendix
