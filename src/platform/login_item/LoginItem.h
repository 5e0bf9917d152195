#pragma once

#include <string_view>

namespace quendix {

// Whether the desktop starts the program when the user logs in. Main
// thread.
class LoginItem {
 public:
  virtual ~LoginItem() = default;

  // The desktop's own answer, not the user's last choice.
  virtual bool isEnabled() const = 0;
  // Throws quendix::Error when the desktop could not be told.
  virtual void setEnabled(bool enabled) = 0;
  // How the desktop is told, for log lines ("XDG autostart").
  virtual std::string_view mechanism() const = 0;
};

}  // namespace quendix
