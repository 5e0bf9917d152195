#pragma once

#include <memory>

#include "design/panels/DSStandardWindow.h"
#include "settings/widgets/SettingsView.h"

namespace quendix {
class AppearanceSource;
class UserDefaults;
namespace design {
class HUDContrast;
class ToastCenter;
}
}  // namespace quendix

namespace quendix::settings {

// Makes the settings window for SettingsWindowController: a standard
// window with HUD chrome (900 × 800, resizable, no remembered frame) whose
// content is the settings view with the toast stack of `toasts` over its
// bottom, coloured after `appearance` and the program's `contrast` (which
// outlives the window). Not shown.
std::shared_ptr<design::DSStandardWindow> makeSettingsWindow(
    SettingsNavigation& navigation, SettingsView::PaneFactory makePane, design::ToastCenter& toasts,
    std::shared_ptr<AppearanceSource> appearance, UserDefaults* defaults,
    design::HUDContrast& contrast);

// The view inside a window made by makeSettingsWindow.
SettingsView* settingsViewOf(design::DSStandardWindow& window);

}  // namespace quendix::settings
