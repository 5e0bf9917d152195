#include "setup/widgets/SetupWindow.h"

#include <QScrollArea>

#include "design/panels/DSStandardWindow.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "design/widgets/Toasts.h"
#include "setup/widgets/SetupView.h"

namespace quendix::setup {

QtSetupWindow::QtSetupWindow(const QtSetupWindowServices& services,
                             std::optional<SetupStep> anchor, std::function<void()> openRecorder,
                             std::function<void(SetupPermission)> restart)
    : screen_(std::make_unique<SetupScreen>(services.sources ? services.sources()
                                                             : SetupScreen::Sources{},
                                            anchor, std::move(openRecorder), std::move(restart))) {
  const auto options = design::DSStandardWindow::options(design::DSStandardWindow::Kind::setup);
  window_ = design::makeStandardWindow(
      options,
      [&] {
        view_ = new SetupView(*screen_, services.siteBase, services.reduceMotion);
        // Over the scrolling part only: the footer's buttons stay in reach.
        if (services.toasts) new design::ToastStack(*services.toasts, view_->scrollArea());
        return view_;
      },
      services.appearance, services.defaults, services.contrast);
  if (auto* w = widget()) w->setObjectName(QStringLiteral("quendix-setup"));
}

QtSetupWindow::~QtSetupWindow() {
  // The page reads the screen until it goes.
  window_.reset();
}

void QtSetupWindow::show(bool focusContent, Size size, Size minSize) {
  window_->show(focusContent, size, minSize);
}

void QtSetupWindow::performClose() { window_->host().close(); }

bool QtSetupWindow::isVisible() const { return window_->host().isVisible(); }

QWidget* QtSetupWindow::widget() const { return design::standardWindowWidget(*window_); }

std::function<std::shared_ptr<SetupWindow>(std::optional<SetupStep>, std::function<void()>,
                                           std::function<void(SetupPermission)>)>
qtSetupWindowFactory(QtSetupWindowServices services) {
  return [services = std::move(services)](std::optional<SetupStep> anchor,
                                          std::function<void()> openRecorder,
                                          std::function<void(SetupPermission)> restart) {
    return std::make_shared<QtSetupWindow>(services, anchor, std::move(openRecorder),
                                           std::move(restart));
  };
}

}  // namespace quendix::setup
