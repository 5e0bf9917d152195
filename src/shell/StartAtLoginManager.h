#pragma once

#include "platform/login_item/LoginItem.h"

namespace quendix {

class UserDefaults;

// The General pane's "start at login". The desktop's state is the answer;
// the user's last choice is kept under "startAtLogin" even when telling the
// desktop failed. Outcomes are only logged. Main thread.
class StartAtLoginManager {
 public:
  static constexpr const char* kStartAtLoginKey = "startAtLogin";

  StartAtLoginManager(UserDefaults& defaults, LoginItem& item);

  bool isEnabled() const;
  void setEnabled(bool enabled);

 private:
  UserDefaults& defaults_;
  LoginItem& item_;
};

}  // namespace quendix
