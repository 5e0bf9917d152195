#pragma once

#include <QKeySequence>
#include <QWidget>
#include <functional>

class QShortcut;

namespace quendix {

// A keyboard shortcut with nothing to see: a zero-size widget that paints
// nothing, takes no clicks or focus and is left out of the accessibility
// tree, carrying a window shortcut that runs `action` while its window is
// the active one. Give it any widget of the window as parent and no layout:
// it then takes no space. It shows itself with its parent (a hidden
// widget's shortcuts do not fire), which costs nothing.
class ShellHiddenShortcut final : public QWidget {
 public:
  ShellHiddenShortcut(const QKeySequence& key, std::function<void()> action,
                      QWidget* parent = nullptr);

  QShortcut* shortcut() const { return shortcut_; }

 private:
  QShortcut* shortcut_;
};

}  // namespace quendix
