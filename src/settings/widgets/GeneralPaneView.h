#pragma once

#include <QWidget>
#include <map>
#include <memory>

#include "foundation/Subscription.h"
#include "settings/GeneralPaneModel.h"

namespace quendix::design {
class HUDSwitch;
}  // namespace quendix::design

namespace quendix::settings {

// The General pane: a switch for each row of its model. Main thread only.
class GeneralPaneView final : public QWidget {
 public:
  explicit GeneralPaneView(std::unique_ptr<GeneralPaneModel> model, QWidget* parent = nullptr);
  GeneralPaneModel& model() { return *model_; }
  design::HUDSwitch* toggle(GeneralPaneModel::Row row) const;

 private:
  void refresh();
  std::unique_ptr<GeneralPaneModel> model_;
  std::map<GeneralPaneModel::Row, design::HUDSwitch*> switches_;
  Subscription observation_;
};

}  // namespace quendix::settings
