#include "settings/widgets/SettingsWindow.h"

#include "design/panels/widgets/QtStandardWindow.h"
#include "design/widgets/Toasts.h"

namespace quendix::settings {

std::shared_ptr<design::DSStandardWindow> makeSettingsWindow(
    SettingsNavigation& navigation, SettingsView::PaneFactory makePane, design::ToastCenter& toasts,
    std::shared_ptr<AppearanceSource> appearance, UserDefaults* defaults,
    design::HUDContrast& contrast) {
  const auto options = design::DSStandardWindow::options(design::DSStandardWindow::Kind::settings);
  auto window = design::makeStandardWindow(
      options,
      [&] {
        auto* view = new SettingsView(navigation, std::move(makePane));
        new design::ToastStack(toasts, view);
        return view;
      },
      std::move(appearance), defaults, &contrast);
  if (auto* widget = design::standardWindowWidget(*window)) {
    widget->setObjectName(QStringLiteral("SettingsWindow"));
  }
  return window;
}

SettingsView* settingsViewOf(design::DSStandardWindow& window) {
  auto* widget = design::standardWindowWidget(window);
  return widget ? widget->findChild<SettingsView*>() : nullptr;
}

}  // namespace quendix::settings
