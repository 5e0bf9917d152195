#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "settings/AccountPaneModel.h"
#include "settings/AdvancedPaneModel.h"
#include "settings/GeneralPaneModel.h"
#include "settings/RecordingPaneModel.h"
#include "settings/ShortcutsPaneModel.h"
#include "settings/UpdatesPaneModel.h"

class QAbstractButton;
class QVBoxLayout;

namespace quendix::design {
class HUDButton;
class HUDSegmentedControl;
class HUDSelect;
class HUDSettingsRow;
class HUDSettingsSection;
class HUDSwitch;
}  // namespace quendix::design

namespace quendix::settings {

// The panes of the settings window, each drawn from its model and rebuilt
// by the window whenever its section is chosen. Main thread only.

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

class RecordingPaneView final : public QWidget {
 public:
  // `permissionRows` makes the permission rows of the setup window (none:
  // the section stays empty).
  RecordingPaneView(std::unique_ptr<RecordingPaneModel> model,
                    std::function<std::vector<QWidget*>()> permissionRows,
                    QWidget* parent = nullptr);
  RecordingPaneModel& model() { return *model_; }
  design::HUDSelect* countdownSelect() const { return countdown_; }
  design::HUDSegmentedControl* bubbleControl() const { return bubble_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  std::unique_ptr<RecordingPaneModel> model_;
  design::HUDSelect* countdown_ = nullptr;
  design::HUDSwitch* hideIcons_ = nullptr;
  design::HUDSwitch* hideMenuBar_ = nullptr;
  design::HUDSwitch* showBar_ = nullptr;
  design::HUDSegmentedControl* bubble_ = nullptr;
  Subscription observation_;
};

class UpdatesPaneView final : public QWidget {
 public:
  UpdatesPaneView(UpdatesService& updates, Published<bool>& isOnline, Clock& clock,
                  QWidget* parent = nullptr);
  const UpdatesPresentation& presentation() const { return shown_; }
  design::HUDButton* restartButton() const { return restart_; }
  design::HUDButton* checkButton() const { return check_; }

 private:
  void refresh();
  UpdatesService& updates_;
  Published<bool>& isOnline_;
  Clock& clock_;
  UpdatesPresentation shown_;
  design::HUDSettingsSection* section_ = nullptr;
  design::HUDSettingsRow* statusRow_ = nullptr;
  QWidget* statusHolder_ = nullptr;
  design::HUDButton* restart_ = nullptr;
  design::HUDButton* check_ = nullptr;
  Subscription statusObservation_;
  Subscription onlineObservation_;
};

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

class AccountPaneView final : public QWidget {
 public:
  // `observe` subscribes to every change of the models the snapshot reads.
  AccountPaneView(std::unique_ptr<AccountPaneModel> model,
                  std::function<std::vector<Subscription>(std::function<void()>)> observe,
                  QWidget* parent = nullptr);
  AccountPaneModel& model() { return *model_; }

 private:
  // Rebuilds now, or once the open menu has closed: the workspace picker's
  // menu runs inside the picker, which a rebuild would delete under it.
  void requestRebuild();
  void rebuild();
  std::unique_ptr<AccountPaneModel> model_;
  bool waitingForMenu_ = false;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  std::vector<Subscription> observations_;
};

class AdvancedPaneView final : public QWidget {
 public:
  // `reportSection` and `environmentSection` (development builds) may be
  // null; the pane takes them over.
  AdvancedPaneView(std::unique_ptr<AdvancedPaneModel> model, QWidget* reportSection,
                   QWidget* environmentSection,
                   std::function<std::vector<Subscription>(std::function<void()>)> observe,
                   QWidget* parent = nullptr);
  AdvancedPaneModel& model() { return *model_; }
  design::HUDSettingsRow* recordingsRow() const { return recordingsRow_; }
  design::HUDButton* revealRecordingsButton() const { return revealRecordings_; }

 private:
  void refresh();
  std::unique_ptr<AdvancedPaneModel> model_;
  design::HUDSettingsRow* recordingsRow_ = nullptr;
  design::HUDButton* revealRecordings_ = nullptr;
  std::vector<Subscription> observations_;
};

}  // namespace quendix::settings
