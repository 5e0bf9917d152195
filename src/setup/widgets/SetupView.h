#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "foundation/Subscription.h"
#include "setup/SetupPage.h"
#include "setup/SetupScreen.h"

class QLabel;
class QScrollArea;
class QShortcut;
class QVBoxLayout;

namespace quendix::design {
class HUDButton;
class HUDCheckbox;
class HUDHDivider;
class HUDProgressBar;
}  // namespace quendix::design

namespace quendix::setup {

// The setup page: the header with the progress, the account, permission
// and agreement sections in a scrolling column, and the footer. Renders the
// screen's snapshot whenever it changes; Return presses the one default
// button, through a window shortcut enabled with it.
class SetupView final : public QWidget {
 public:
  // `siteBase` is the maker's web site (the agreement's links);
  // `reduceMotion` is read whenever something would animate.
  SetupView(SetupScreen& screen, std::string siteBase, std::function<bool()> reduceMotion,
            QWidget* parent = nullptr);
  ~SetupView() override;

  QScrollArea* scrollArea() const { return scroll_; }
  QShortcut* returnShortcut() const { return returnShortcut_; }
  // The button Return presses now; null when none.
  QAbstractButton* defaultButton() const { return defaultButton_; }
  design::HUDButton* openRecorderButton() const { return openRecorder_; }
  QWidget* targetOf(const SetupStep& step) const;
  QWidget* topDivider() const;
  QWidget* accountRow() const;
  // The row shown now: a placeholder while loading.
  QWidget* permissionRow(SetupPermission permission) const;
  design::HUDCheckbox* agreementBox() const { return agreement_; }
  QAbstractButton* nextStepLink() const { return nextLink_; }
  // The running scroll, if any.
  const QVariantAnimation* scrollAnimation() const { return scrollAnimation_; }
  // Where `step`'s target sits centred, on the scroll bar.
  int centredValue(const SetupStep& step) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void render();
  void renderAccount(const SetupState& state);
  void renderPermissions(const SetupState& state);
  void renderFooter(const SetupPagePresentation& page);
  void scrollTo(const SetupStep& step, bool animated);
  static void replaceIn(QWidget* slot, QWidget* content);

  SetupScreen& screen_;
  std::string siteBase_;
  std::function<bool()> reduceMotion_;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  design::HUDHDivider* topDivider_ = nullptr;
  design::HUDProgressBar* progress_ = nullptr;
  QLabel* progressText_ = nullptr;
  QWidget* progressRow_ = nullptr;
  QWidget* accountSlot_ = nullptr;
  QWidget* accountSection_ = nullptr;
  QPointer<QWidget> accountRow_;
  std::map<SetupPermission, QWidget*> permissionSlots_;
  std::map<SetupPermission, QPointer<QWidget>> permissionRows_;
  QWidget* agreementSection_ = nullptr;
  design::HUDCheckbox* agreement_ = nullptr;
  QWidget* footerLead_ = nullptr;
  QAbstractButton* nextLink_ = nullptr;
  design::HUDButton* openRecorder_ = nullptr;
  QShortcut* returnShortcut_ = nullptr;
  QShortcut* enterShortcut_ = nullptr;
  QPointer<QAbstractButton> defaultButton_;
  QPointer<QVariantAnimation> scrollAnimation_;
  std::optional<SetupStep> shownNext_;
  std::optional<SetupState> lastState_;
  bool rendered_ = false;
  bool anchored_ = false;
  // The page stays on its anchor until something else scrolls it.
  bool anchorHolds_ = false;
  Subscription changes_;
};

}  // namespace quendix::setup
