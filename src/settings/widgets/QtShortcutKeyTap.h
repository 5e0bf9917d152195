#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

#include "settings/ShortcutsPaneModel.h"

namespace quendix::settings {

// The stored key code (US layout) of a Qt key, shifted symbols included
// ("!" is the 1 key); none for a key the bindings cannot name.
std::optional<std::uint16_t> storedKeyCode(int qtKey);
// Meta is Command, Alt is Option, Ctrl is Control.
std::uint64_t storedModifiers(Qt::KeyboardModifiers modifiers);
// Shift, Ctrl, Alt, Meta, Super, Caps Lock and the like pressed alone.
bool isModifierOnlyKey(int qtKey);

// The key tap as an application event filter: while installed it takes
// every key press of the program and the shortcut overrides before them, so
// neither a widget nor a window shortcut sees the key. Main thread only.
class QtShortcutKeyTap final : public QObject, public ShortcutKeyTap {
 public:
  void install(Handler handler) override;
  void remove() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handler handler_;
  bool installed_ = false;
};

}  // namespace quendix::settings
