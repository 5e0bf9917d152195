#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/appearance/AppearanceSource.h"
#include "settings/TourWindowController.h"

namespace quendix::design {
class HUDContrast;
}

namespace quendix::settings {

// The tour video as the program ships it: "OnboardingTour.mp4" in the
// "resources" folder beside the program; none when it is not there.
std::optional<std::filesystem::path> bundledTourVideo();

// The tour on Qt: a standard window with the HUD chrome holding the tour
// view, a Qt Multimedia player, the program's settings `defaults` and the
// program's first preferred localization, coloured after `appearance` and
// `contrast`, which outlives the environment. `activity` is the recorder's
// (may be null).
TourWindowController::Environment qtTourEnvironment(Published<RecorderActivity>* activity,
                                                    std::shared_ptr<AppearanceSource> appearance,
                                                    design::HUDContrast& contrast,
                                                    UserDefaults& defaults);

}  // namespace quendix::settings
