#include "settings/widgets/RecordingPaneView.h"

#include <QHBoxLayout>
#include <algorithm>

#include "design/widgets/SegmentedControl.h"
#include "design/widgets/Select.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"
#include "settings/widgets/PaneLayout.h"

namespace quendix::settings {

using namespace panes;

RecordingPaneView::RecordingPaneView(std::unique_ptr<RecordingPaneModel> model,
                                     std::function<std::vector<QWidget*>()> permissionRows,
                                     QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("RecordingPane"));
  auto* layout = column(this, 22);
  auto* settings = new design::HUDSettingsSection(std::nullopt, std::nullopt, this);

  countdown_ = new design::HUDSelect(QStringLiteral("Countdown"), [this](int index) {
    const auto& options = RecordingPaneModel::countdownOptions();
    if (index >= 0 && static_cast<std::size_t>(index) < options.size()) {
      model_->setCountdown(options[static_cast<std::size_t>(index)]);
    }
  });
  QStringList titles;
  for (auto seconds : RecordingPaneModel::countdownOptions()) {
    titles << qs(RecordingPaneModel::countdownTitle(seconds));
  }
  countdown_->setOptions(titles);
  auto* countdownFrame = new QWidget;
  countdownFrame->setFixedWidth(150);
  auto* frameLayout = new QHBoxLayout(countdownFrame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->addWidget(countdown_);
  settings->addRow(new design::HUDSettingsRow(
      {QStringLiteral("Countdown"), std::nullopt, std::nullopt,
       QStringLiteral("How long Quendix waits after you press Start, so you have time to get "
                      "ready. Choose Off to start right away.")},
      new design::HUDWell(design::HUDIcon::timer), countdownFrame));

  auto* hideIcons = new design::HUDSwitchRow(
      QStringLiteral("Hide desktop icons while recording"), std::nullopt,
      QStringLiteral("Leaves the files and folders on your desktop out of the video. You still see "
                     "them on your screen, and nothing on your desktop is moved."),
      design::HUDIcon::eyeOff, model_->hideDesktopIcons(),
      [this](bool on) { model_->setHideDesktopIcons(on); });
  hideIcons_ = hideIcons->toggle();
  settings->addRow(hideIcons);
  auto* hideMenuBar = new design::HUDSwitchRow(
      QStringLiteral("Hide the desktop’s panels in recordings"), std::nullopt,
      QStringLiteral("Leaves the desktop’s panels and docks, such as the bar with the clock and "
                     "icons, out of the video. You still see them while you record."),
      design::HUDIcon::panelTop, model_->hideMenuBar(),
      [this](bool on) { model_->setHideMenuBar(on); });
  hideMenuBar_ = hideMenuBar->toggle();
  settings->addRow(hideMenuBar);
  auto* showBar = new design::HUDSwitchRow(
      QStringLiteral("Show recording bar when recording starts"), std::nullopt,
      QStringLiteral("The bar with the timer and the pause and stop buttons. It’s never in the "
                     "video. When this is off, the bar stays hidden: pause and stop from the "
                     "Quendix menu or with your shortcuts."),
      design::HUDIcon::panelBottom, model_->showBar(), [this](bool on) { model_->setShowBar(on); });
  showBar_ = showBar->toggle();
  settings->addRow(showBar);

  QStringList chipTitles;
  for (const auto& chip : RecordingPaneModel::bubbleChips()) chipTitles << qs(chip.title);
  const auto selected = RecordingPaneModel::selectedBubbleChip(model_->bubbleSize());
  bubble_ = new design::HUDSegmentedControl(
      QStringLiteral("Camera bubble size"), chipTitles,
      selected ? std::optional<int>(static_cast<int>(*selected)) : std::nullopt, 36.0,
      [this](int index) {
        const auto& chips = RecordingPaneModel::bubbleChips();
        if (index >= 0 && static_cast<std::size_t>(index) < chips.size()) {
          model_->setBubbleSize(chips[static_cast<std::size_t>(index)].value);
        }
      });
  settings->addRow(new design::HUDSettingsRow(
      {QStringLiteral("Camera bubble size"), std::nullopt, std::nullopt,
       QStringLiteral("How big your camera bubble is on your screen. The bubble itself isn’t in "
                      "the screen video: your camera is recorded on its own.")},
      new design::HUDWell(design::HUDIcon::camera), bubble_));
  layout->addWidget(settings);

  auto* permissions =
      new design::HUDSettingsSection(QStringLiteral("Permissions"), std::nullopt, this);
  if (permissionRows) {
    for (QWidget* row : permissionRows()) permissions->addRow(row);
  }
  layout->addWidget(permissions);
  refresh();
  observation_ = model_->changed.connect([this] { refresh(); });
}

void RecordingPaneView::refresh() {
  const auto shown = model_->countdown();
  const auto& options = RecordingPaneModel::countdownOptions();
  const auto at = std::find(options.begin(), options.end(), shown);
  countdown_->setCurrent(qs(RecordingPaneModel::countdownTitle(shown)),
                         static_cast<int>(at - options.begin()));
  if (hideIcons_->isOn() != model_->hideDesktopIcons())
    hideIcons_->setOn(model_->hideDesktopIcons());
  if (hideMenuBar_->isOn() != model_->hideMenuBar()) hideMenuBar_->setOn(model_->hideMenuBar());
  if (showBar_->isOn() != model_->showBar()) showBar_->setOn(model_->showBar());
  const auto chip = RecordingPaneModel::selectedBubbleChip(model_->bubbleSize());
  bubble_->setSelectedIndex(chip ? std::optional<int>(static_cast<int>(*chip)) : std::nullopt);
}

void RecordingPaneView::showEvent(QShowEvent* event) {
  model_->appear();
  QWidget::showEvent(event);
}

void RecordingPaneView::hideEvent(QHideEvent* event) {
  model_->disappear();
  QWidget::hideEvent(event);
}

}  // namespace quendix::settings
