#include "upload/ui/widgets/QtUploadCardPanels.h"

#include <QGuiApplication>
#include <stdexcept>

#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "platform/appearance/AppearanceSource.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/ui/widgets/UploadCardWidgets.h"

namespace quendix {

std::shared_ptr<UploadCardPanels> attachQtUploadCardPanels(
    UploadCardController& controller,
    std::function<std::optional<BottomLeftOriginRect>()> trayIconFrame,
    std::function<std::vector<BottomLeftOriginRect>()> keepClear,
    std::shared_ptr<DisplayOptions> displayOptions, design::PanelEnvironment& panels) {
  if (!displayOptions)
    throw std::invalid_argument("the upload cards are made without display options");
  UploadCardPanels::Dependencies deps;
  deps.screens = &panels.screens();
  deps.support = &panels.support();
  deps.trayIconFrame = std::move(trayIconFrame);
  deps.keepClear = std::move(keepClear);
  deps.rightToLeft = [] { return QGuiApplication::layoutDirection() == Qt::RightToLeft; };
  std::weak_ptr<UploadCardController> weak = controller.shared_from_this();
  deps.makeCardPanel = [weak, displayOptions, &panels](const std::string& id) {
    const auto job = weak.lock() ? weak.lock()->job(id) : nullptr;
    auto panel = design::makeHUDPanel(
        design::DSHUDPanel::options(design::DSHUDPanel::Kind::uploadCard),
        [job, &displayOptions]() -> QWidget* {
          if (!job) return new QWidget();
          auto* card = new UploadCardWidget(job->card(), std::weak_ptr<const void>(job));
          card->setReduceMotion(displayOptions->reduceMotion());
          return card;
        },
        panels);
    if (job) {
      design::qtWindow(*panel).widget()->setAccessibleName(
          QString::fromStdString(job->card().title.value()));
    }
    return panel;
  };
  deps.makeNoticePanel = [&panels](const std::string& text) {
    return design::makeHUDPanel(
        design::DSHUDPanel::options(design::DSHUDPanel::Kind::uploadNotice),
        [text]() -> QWidget* { return new UploadNoticeWidget(QString::fromStdString(text)); },
        panels);
  };
  return UploadCardPanels::attach(controller, std::move(deps));
}

}  // namespace quendix
