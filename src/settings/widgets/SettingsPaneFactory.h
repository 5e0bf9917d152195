#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Published.h"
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
// outlives the settings window.
struct SettingsServices {
  UserDefaults& defaults;
  GeneralPaneModel::LoginItem login;

  PermissionObserving& permissions;
  // The setup window's permission rows, five of them in their order; none:
  // the Permissions section stays empty.
  std::function<std::vector<QWidget*>()> permissionRows;

  UpdatesService& updates;
  Published<bool>& isOnline;
  Clock& clock;

  ShortcutManager& shortcuts;
  ShortcutRecorderMonitor& recorder;
  design::Announcer& announcer;
  std::function<void(const std::string&)> showSuccessToast;

  std::function<AccountSnapshot()> accountSnapshot;
  AccountPaneModel::Actions accountActions;
  // Subscribes the callback to every model the account snapshot reads.
  std::function<std::vector<Subscription>(std::function<void()>)> observeAccount;

  FileReveal& reveal;
  AdvancedPaneModel::Actions advancedActions;
  // Subscribes the callback to the waiting recordings, the sign-in and the
  // network.
  std::function<std::vector<Subscription>(std::function<void()>)> observeAdvanced;
  // The "Report a problem" form: built from the report's services over
  // `isSignedIn` and `isOnline` when both are set, else by
  // `makeReportSection`, else left out.
  std::optional<ReportProblemModel::Services> reportServices;
  Published<bool>* isSignedIn = nullptr;
  std::function<QWidget*()> makeReportSection;
  // "Watch the tour" plays this tour when `advancedActions.watchTour` is
  // not set.
  TourWindowController* tour = nullptr;
  // The service-environment switch; set by development builds only.
  std::function<QWidget*()> makeEnvironmentSection;
};

// A new pane of `section` for the settings view.
QWidget* makeSettingsPane(SettingsSection section, SettingsServices& services);

}  // namespace quendix::settings
