#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Subscription.h"
#include "settings/AccountPaneModel.h"

class QVBoxLayout;

namespace quendix::settings {

// The Account pane: the invitation to sign in, or the account with its
// default workspace and the buttons to switch or sign out. Main thread only.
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

}  // namespace quendix::settings
