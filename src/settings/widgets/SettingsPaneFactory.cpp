#include "settings/widgets/SettingsPaneFactory.h"

// The section keeps its captions in QPointers, which need the whole type.
#include "design/widgets/Wells.h"
#include "settings/widgets/ReportProblemSection.h"
#include "settings/widgets/SettingsPanes.h"

namespace quendix::settings {

QWidget* makeSettingsPane(SettingsSection section, SettingsServices& s) {
  switch (section) {
    case SettingsSection::general:
      return new GeneralPaneView(std::make_unique<GeneralPaneModel>(s.defaults, s.login));
    case SettingsSection::recording:
      return new RecordingPaneView(std::make_unique<RecordingPaneModel>(s.defaults, s.permissions),
                                   s.permissionRows.get());
    case SettingsSection::shortcuts:
      return new ShortcutsPaneView(
          std::make_unique<ShortcutsPaneModel>(ShortcutsPaneModel::Dependencies{
              s.shortcuts, s.recorder, s.announcer, s.showSuccessToast.get()}));
    case SettingsSection::account:
      return new AccountPaneView(
          std::make_unique<AccountPaneModel>(s.accountSnapshot.get(), s.accountActions),
          s.observeAccount.get());
    case SettingsSection::updates:
      return new UpdatesPaneView(s.updates, s.isOnline, s.clock);
    case SettingsSection::advanced: {
      auto actions = s.advancedActions;
      if (!actions.watchTour) {
        actions.watchTour = [tour = s.tour.get()] { tour->show(true); };
      }
      QWidget* report =
          new ReportProblemSection(*s.reportServices.get(), *s.isSignedIn.get(), s.isOnline);
      return new AdvancedPaneView(std::make_unique<AdvancedPaneModel>(s.reveal, actions), report,
                                  s.makeEnvironmentSection ? s.makeEnvironmentSection() : nullptr,
                                  s.observeAdvanced.get());
    }
  }
  return new QWidget;
}

}  // namespace quendix::settings
