#pragma once

#include <memory>

namespace quendix {

// How long ago the user last touched keyboard or pointer, from the X
// server's MIT-SCREEN-SAVER extension (synthetic input through XTEST counts
// too). Opens a connection of its own to $DISPLAY on first use.
// Main thread.
class ScreenSaverIdleTime {
 public:
  ScreenSaverIdleTime();
  ~ScreenSaverIdleTime();
  ScreenSaverIdleTime(const ScreenSaverIdleTime&) = delete;
  ScreenSaverIdleTime& operator=(const ScreenSaverIdleTime&) = delete;

  // 0 when the server cannot tell (no display, no extension): then the user
  // counts as present and a restart is announced before it happens.
  double secondsSinceLastInput();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace quendix
