#include "shell/widgets/ShellHiddenShortcut.h"

#include <QShortcut>
#include <utility>

#include "design/widgets/Accessibility.h"

namespace quendix {

ShellHiddenShortcut::ShellHiddenShortcut(const QKeySequence& key, std::function<void()> action,
                                         QWidget* parent)
    : QWidget(parent) {
  // Before anything asks for this widget's interface: Qt keeps the first.
  design::hideFromSpeech(this);

  setFixedSize(0, 0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  shortcut_ = new QShortcut(key, this);
  shortcut_->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut_, &QShortcut::activated, this, [action = std::move(action)] {
    if (action) action();
  });
  if (parent) show();
}

}  // namespace quendix
