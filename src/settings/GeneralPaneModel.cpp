#include "settings/GeneralPaneModel.h"

#include "foundation/UserDefaults.h"
#include "settings/PaneDefaults.h"

namespace quendix::settings {

GeneralPaneModel::GeneralPaneModel(UserDefaults& defaults, LoginItem login)
    : defaults_(defaults), login_(std::move(login)) {
  defaultsObservation_ =
      observeKeys(defaults_, {kOpenWhenUploadedKey, kStartBeepKey}, [this] { changed.emit(); });
}

void GeneralPaneModel::appear() {
  openAtLogin_ = login_.isEnabled();
  changed.emit();
}

bool GeneralPaneModel::openWhenUploaded() const {
  return storedSwitch(defaults_, kOpenWhenUploadedKey, true);
}
bool GeneralPaneModel::playSounds() const {
  return storedSwitch(defaults_, kStartBeepKey, false);
}

void GeneralPaneModel::setOpenAtLogin(bool on) {
  openAtLogin_ = on;
  login_.setEnabled(on);
  changed.emit();
}
void GeneralPaneModel::setOpenWhenUploaded(bool on) {
  defaults_.set(kOpenWhenUploadedKey, on);
}
void GeneralPaneModel::setPlaySounds(bool on) {
  defaults_.set(kStartBeepKey, on);
}

void GeneralPaneModel::set(Row row, bool on) {
  switch (row) {
    case Row::openAtLogin:
      setOpenAtLogin(on);
      break;
    case Row::openWhenUploaded:
      setOpenWhenUploaded(on);
      break;
    case Row::playSounds:
      setPlaySounds(on);
      break;
  }
}

std::vector<GeneralPaneModel::RowPresentation> GeneralPaneModel::rows() const {
  return {
      {Row::openAtLogin, "Open Quendix at login", "", design::HUDIcon::power, openAtLogin_},
      {Row::openWhenUploaded, "Open recordings in Quendix when uploaded",
       "When an upload finishes, the recording opens in Quendix in your browser, ready to edit "
       "and share. Turn this off to stay where you are. Your latest recordings are always under "
       "Recent in the Quendix menu.",
       design::HUDIcon::external, openWhenUploaded()},
      {Row::playSounds, "Play sounds when recording starts and stops", "", design::HUDIcon::bell,
       playSounds()},
  };
}

}  // namespace quendix::settings
