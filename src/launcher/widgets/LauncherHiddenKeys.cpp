#include "launcher/widgets/LauncherHiddenKeys.h"

#include <QAbstractButton>
#include <QShortcut>

namespace quendix::launcher {

LauncherHiddenKeys::LauncherHiddenKeys(QWidget* parent) : QWidget(parent) {
  setFixedSize(0, 0);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QString());
}

void LauncherHiddenKeys::bind(const QKeySequence& key, std::function<void()> action) {
  auto* shortcut = new QShortcut(key, this);
  shortcut->setContext(Qt::WindowShortcut);
  // Pages that bind the same key are never on screen together: a hidden
  // page's shortcuts do not act, so the key is never ambiguous.
  shortcut->setAutoRepeat(false);
  QObject::connect(shortcut, &QShortcut::activated, this, [action = std::move(action)] {
    if (action) action();
  });
}

LauncherHiddenKeys* makeHiddenCloseButton(std::function<void()> close, QWidget* parent) {
  auto* keys = new LauncherHiddenKeys(parent);
  keys->setObjectName(QStringLiteral("hiddenClose"));
  keys->bind(QKeySequence(Qt::Key_Escape), std::move(close));
  return keys;
}

void bindDefaultAction(QAbstractButton* button) {
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), button);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    // `click` at once: the button's own shortcut would release it 100 ms later.
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
  }
}

}  // namespace quendix::launcher
