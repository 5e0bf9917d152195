#include "settings/widgets/GeneralPaneView.h"

#include "design/widgets/SettingsRows.h"
#include "design/widgets/Switch.h"
#include "settings/widgets/PaneLayout.h"

namespace quendix::settings {

using namespace panes;

GeneralPaneView::GeneralPaneView(std::unique_ptr<GeneralPaneModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("GeneralPane"));
  model_->appear();
  auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt, this);
  for (const auto& row : model_->rows()) {
    const auto which = row.row;
    auto* view = new design::HUDSwitchRow(
        qs(row.title), std::nullopt,
        row.info.empty() ? std::nullopt : std::optional<QString>(qs(row.info)), row.icon, row.isOn,
        [this, which](bool on) { model_->set(which, on); });
    switches_[which] = view->toggle();
    section->addRow(view);
  }
  column(this, 0)->addWidget(section);
  observation_ = model_->changed.connect([this] { refresh(); });
}

design::HUDSwitch* GeneralPaneView::toggle(GeneralPaneModel::Row row) const {
  const auto it = switches_.find(row);
  return it == switches_.end() ? nullptr : it->second;
}

void GeneralPaneView::refresh() {
  for (const auto& row : model_->rows()) {
    if (auto* toggle = switches_[row.row]; toggle && toggle->isOn() != row.isOn) {
      toggle->setOn(row.isOn);
    }
  }
}

}  // namespace quendix::settings
