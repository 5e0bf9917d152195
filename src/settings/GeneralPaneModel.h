#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/HUDIcon.h"
#include "foundation/Required.h"
#include "foundation/Signal.h"
#include "foundation/Subscription.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::settings {

// The General pane: start at login, open an uploaded recording and the
// start cue. The login switch is the pane's own copy, read from
// the desktop when the pane comes on screen and never read back after a
// flip, so a failed write keeps the user's position until the next showing.
// The other two are settings written at once. Main thread only.
class GeneralPaneModel {
 public:
  static constexpr const char* kOpenWhenUploadedKey = "openRecordingWhenUploaded";
  static constexpr const char* kStartBeepKey = "recordingStartBeepEnabled";

  // The start-at-login service (StartAtLoginManager: failures are logged
  // there, not reported).
  struct LoginItem {
    Required<std::function<bool()>> isEnabled;
    Required<std::function<void(bool)>> setEnabled;
  };

  enum class Row { openAtLogin, openWhenUploaded, playSounds };
  struct RowPresentation {
    Row row;
    std::string title;
    std::string info;  // empty: no info button
    design::HUDIcon icon;
    bool isOn = false;
  };

  GeneralPaneModel(UserDefaults& defaults, LoginItem login);

  // The pane comes on screen: the login switch takes the desktop's state.
  void appear();

  bool openAtLogin() const { return openAtLogin_; }
  bool openWhenUploaded() const;
  bool playSounds() const;

  void setOpenAtLogin(bool on);
  void setOpenWhenUploaded(bool on);
  void setPlaySounds(bool on);

  void set(Row row, bool on);
  // The three rows, top to bottom.
  std::vector<RowPresentation> rows() const;

  // After any change the rows show differently, including one made to the
  // settings elsewhere.
  Signal<> changed;

 private:
  UserDefaults& defaults_;
  LoginItem login_;
  bool openAtLogin_ = false;
  Subscription defaultsObservation_;
};

}  // namespace quendix::settings
