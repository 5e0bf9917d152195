#pragma once

#include <QKeySequence>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace quendix::launcher {

// Keys of a launcher page that no visible control carries (Escape closes,
// Ctrl+F searches): a zero-size, unpainted, unnamed widget whose shortcuts
// act while its window has the keyboard. Being shown (at no size) is what
// lets its shortcuts fire; it takes no space and is never spoken.
class LauncherHiddenKeys final : public QWidget {
 public:
  explicit LauncherHiddenKeys(QWidget* parent);
  // Binds `key` for the window; `action` runs on each press.
  void bind(const QKeySequence& key, std::function<void()> action);
};

// The launcher's hidden close button: Escape runs `close`.
LauncherHiddenKeys* makeHiddenCloseButton(std::function<void()> close, QWidget* parent);

// Return and Enter press `button` while its window has the keyboard; a
// disabled or hidden button does not take them.
void bindDefaultAction(QAbstractButton* button);

}  // namespace quendix::launcher
