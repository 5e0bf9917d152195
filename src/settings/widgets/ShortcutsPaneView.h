#pragma once

#include <QWidget>
#include <map>
#include <memory>

#include "foundation/Subscription.h"
#include "settings/ShortcutsPaneModel.h"

class QAbstractButton;
class QVBoxLayout;

namespace quendix::design {
class HUDButton;
class HUDSettingsRow;
class HUDSettingsSection;
}  // namespace quendix::design

namespace quendix::settings {

// The Shortcuts pane: a field and a Clear button for each shortcut, rebuilt
// at each change of its model. Main thread only.
class ShortcutsPaneView final : public QWidget {
 public:
  explicit ShortcutsPaneView(std::unique_ptr<ShortcutsPaneModel> model, QWidget* parent = nullptr);
  ~ShortcutsPaneView() override;
  ShortcutsPaneModel& model() { return *model_; }
  QAbstractButton* field(ShortcutAction action) const;
  design::HUDButton* clearButton(ShortcutAction action) const;
  design::HUDSettingsRow* row(ShortcutAction action) const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();
  std::unique_ptr<ShortcutsPaneModel> model_;
  QVBoxLayout* rowsLayout_ = nullptr;
  design::HUDSettingsSection* section_ = nullptr;
  std::map<ShortcutAction, design::HUDSettingsRow*> rows_;
  std::map<ShortcutAction, QAbstractButton*> fields_;
  std::map<ShortcutAction, design::HUDButton*> clears_;
  Subscription observation_;
};

}  // namespace quendix::settings
