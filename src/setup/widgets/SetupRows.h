#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "foundation/Subscription.h"
#include "setup/SetupPermissionRow.h"
#include "setup/SetupRows.h"
#include "shell/SetupPermissionsModel.h"

class QAbstractButton;

namespace quendix::design {
class DSSkeleton;
class HUDStatusWell;
class HUDText;
class HUDCaption;
}  // namespace quendix::design

namespace quendix::setup {

// A setup row: the well and the texts (one element for screen readers,
// read by the spoken label when there is one), the accessory beside them
// or under them when the row is narrow, and the content below, under the
// title. Takes over `accessory` and `below` (either may be null).
class SetupRowWidget final : public QWidget {
 public:
  SetupRowWidget(const SetupRowContent& content, QWidget* accessory, QWidget* below,
                 QWidget* parent = nullptr);
  QWidget* textPart() const { return textPart_; }
  QWidget* accessory() const { return accessory_; }
  QWidget* below() const { return below_; }
  design::HUDCaption* subtitle() const { return subtitle_; }

 private:
  QWidget* textPart_ = nullptr;
  QWidget* accessory_ = nullptr;
  QWidget* below_ = nullptr;
  design::HUDCaption* subtitle_ = nullptr;
};

// The loading placeholder of a row: the well's block and two bars.
class SetupSkeletonRow final : public QWidget {
 public:
  explicit SetupSkeletonRow(bool reduceMotion, QWidget* parent = nullptr);
  // The well's block, then the title's and the subtitle's bars.
  const std::vector<design::DSSkeleton*>& blocks() const { return blocks_; }

 private:
  void build(const QColor& color);
  bool reduceMotion_;
  QWidget* holder_ = nullptr;
  QColor shownColor_;
  std::vector<design::DSSkeleton*> blocks_;
};

// The row of one permission, built from its presentation.
class SetupPermissionRowWidget final : public QWidget {
 public:
  SetupPermissionRowWidget(SetupPermission permission, SetupPermissionStatus status,
                           bool isNextStep, bool suggestsRestart, std::function<void()> onAct,
                           std::function<void()> onRestart, QWidget* parent = nullptr);
  const SetupPermissionRowPresentation& presentation() const { return presentation_; }
  // The accessory's button; null for a status text.
  QAbstractButton* button() const { return button_; }
  // The restart hint's link; null without the hint.
  QAbstractButton* restartLink() const { return restartLink_; }
  SetupRowWidget* row() const { return row_; }

 private:
  SetupPermissionRowPresentation presentation_;
  SetupRowWidget* row_ = nullptr;
  QAbstractButton* button_ = nullptr;
  QAbstractButton* restartLink_ = nullptr;
};

// The five permission rows of the settings' Recording pane, following the
// model: the row's action requests the permission, its restart relaunches.
// Never the next step, so no row answers Return there.
class PermissionRowsView final : public QWidget {
 public:
  PermissionRowsView(SetupPermissionsModel& model, SetupPermission permission,
                     std::function<void()> relaunch, QWidget* parent = nullptr);
  SetupPermissionRowWidget* current() const { return current_; }

 private:
  void rebuild();
  SetupPermissionsModel& model_;
  SetupPermission permission_;
  std::function<void()> relaunch_;
  SetupPermissionRowWidget* current_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

// For the settings' `permissionRows`: the five rows in their order.
std::vector<QWidget*> makeSettingsPermissionRows(SetupPermissionsModel& model,
                                                 std::function<void()> relaunch);

}  // namespace quendix::setup
