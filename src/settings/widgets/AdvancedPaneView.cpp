#include "settings/widgets/AdvancedPaneView.h"

#include "design/widgets/HUDButton.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Wells.h"
#include "settings/widgets/PaneLayout.h"

namespace quendix::settings {

using namespace panes;

AdvancedPaneView::AdvancedPaneView(
    std::unique_ptr<AdvancedPaneModel> model, QWidget* reportSection, QWidget* environmentSection,
    std::function<std::vector<Subscription>(std::function<void()>)> observe, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("AdvancedPane"));
  auto* layout = column(this, 22);
  if (reportSection) layout->addWidget(reportSection);

  auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt, this);
  const auto rowButton = [](const char* title, std::function<void()> action) {
    return new design::HUDButton(QString::fromUtf8(title),
                                 buttonStyle(HUDButtonStyle::Kind::outline, 28), std::move(action));
  };
  using Texts = AdvancedPaneTexts;
  section->addRow(new design::HUDSettingsRow(
      {qs(Texts::logsTitle), qs(Texts::logsSubtitle)}, new design::HUDWell(design::HUDIcon::notes),
      rowButton(Texts::showLogs, [this] { model_->revealLogFile(); })));
  revealRecordings_ =
      rowButton(Texts::showRecordings, [this] { model_->revealPendingRecordings(); });
  recordingsRow_ =
      new design::HUDSettingsRow({qs(Texts::recordingsTitle), qs(model_->recordingsSubtitle()),
                                  std::nullopt, qs(Texts::recordingsInfo)},
                                 new design::HUDWell(design::HUDIcon::folder), revealRecordings_);
  section->addRow(recordingsRow_);
  section->addRow(
      new design::HUDSettingsRow({qs(Texts::setupTitle), qs(Texts::setupSubtitle)},
                                 new design::HUDWell(design::HUDIcon::circleCheck),
                                 rowButton(Texts::runSetup, [this] { model_->runSetupAgain(); })));
  section->addRow(new design::HUDSettingsRow(
      {qs(Texts::tourTitle), qs(Texts::tourSubtitle)}, new design::HUDWell(design::HUDIcon::play),
      rowButton(Texts::watchTour, [this] { model_->watchTour(); })));
  layout->addWidget(section);
  if (environmentSection) layout->addWidget(environmentSection);
  refresh();
  if (observe) observations_ = observe([this] { refresh(); });
}

void AdvancedPaneView::refresh() {
  if (auto* subtitle = recordingsRow_->subtitleText()) {
    subtitle->setText(qs(model_->recordingsSubtitle()));
  }
  revealRecordings_->setEnabled(model_->revealRecordingsEnabled());
}

}  // namespace quendix::settings
