#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "settings/ReportProblemModel.h"

class QLabel;
class QVBoxLayout;

namespace quendix::design {
class HUDBanner;
class HUDButton;
class HUDCaption;
class HUDDisclosure;
class HUDSettingsSection;
class HUDSwitch;
}  // namespace quendix::design

namespace quendix::settings {

class ShellTextArea;

// The "Report a problem" section of the Advanced pane, drawn from its
// form's presentation. Its state goes with it: a section made anew starts
// empty. `signedIn` and `online` are the app's (they must outlive it).
class ReportProblemSection final : public QWidget {
 public:
  ReportProblemSection(ReportProblemModel::Services services, Published<bool>& signedIn,
                       Published<bool>& online, QWidget* parent = nullptr);
  ~ReportProblemSection() override;

  ReportProblemModel& model() { return *model_; }
  ShellTextArea* textArea() const { return text_; }
  design::HUDSwitch* logsSwitch() const { return logs_; }
  design::HUDDisclosure* included() const { return included_; }
  design::HUDCaption* includedCaption() const;
  design::HUDCaption* errorCaption() const { return error_; }
  design::HUDCaption* footerCaption() const { return footer_; }
  design::HUDBanner* banner() const { return banner_; }
  // The send button shown now (a second one carries the spinner).
  design::HUDButton* sendButton() const;

 private:
  void render();

  std::unique_ptr<ReportProblemModel> model_;
  ShellTextArea* text_;
  design::HUDCaption* error_;
  design::HUDSwitch* logs_;
  design::HUDDisclosure* included_;
  QPointer<design::HUDCaption> includedCaption_;
  QVBoxLayout* bannerSlot_;
  design::HUDBanner* banner_ = nullptr;
  std::optional<std::string> bannerReference_;
  design::HUDCaption* footer_;
  design::HUDButton* send_;
  design::HUDButton* sending_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quendix::settings
