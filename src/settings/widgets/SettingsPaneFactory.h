#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Published.h"
#include "foundation/Required.h"
#include "foundation/Subscription.h"
#include "settings/AccountPaneModel.h"
#include "settings/AdvancedPaneModel.h"
#include "settings/GeneralPaneModel.h"
#include "settings/RecordingPaneModel.h"
#include "settings/ReportProblemModel.h"
#include "settings/SettingsSection.h"
#include "settings/ShortcutsPaneModel.h"
#include "settings/TourWindowController.h"
#include "settings/UpdatesPaneModel.h"

namespace quendix {
class ShortcutManager;
class UserDefaults;
namespace design {
class Announcer;
}
}  // namespace quendix

namespace quendix::settings {

// What the panes read and call, wired once by the program. Every reference
// outlives the settings window. Every member but the environment switch is
// required.
struct SettingsServices {
  UserDefaults& defaults;
  GeneralPaneModel::LoginItem login;

  PermissionObserving& permissions;
  // The setup window's permission rows, five of them in their order.
  Required<std::function<std::vector<QWidget*>()>> permissionRows;

  UpdatesService& updates;
  Published<bool>& isOnline;
  Clock& clock;

  ShortcutManager& shortcuts;
  ShortcutRecorderMonitor& recorder;
  design::Announcer& announcer;
  Required<std::function<void(const std::string&)>> showSuccessToast;

  Required<std::function<AccountSnapshot()>> accountSnapshot;
  AccountPaneModel::Actions accountActions;
  // Subscribes the callback to every model the account snapshot reads.
  Required<std::function<std::vector<Subscription>(std::function<void()>)>> observeAccount;

  FileReveal& reveal;
  AdvancedPaneModel::Actions advancedActions;
  // Subscribes the callback to the waiting recordings, the sign-in and the
  // network.
  Required<std::function<std::vector<Subscription>(std::function<void()>)>> observeAdvanced;
  // The "Report a problem" form's services, over `isSignedIn` and
  // `isOnline`.
  Required<std::optional<ReportProblemModel::Services>> reportServices;
  Required<Published<bool>*> isSignedIn;
  // "Watch the tour" plays this tour when `advancedActions.watchTour` is
  // not set.
  Required<TourWindowController*> tour;
  // The service-environment switch; set by development builds only.
  std::function<QWidget*()> makeEnvironmentSection;
};

// A new pane of `section` for the settings view.
QWidget* makeSettingsPane(SettingsSection section, SettingsServices& services);

}  // namespace quendix::settings
