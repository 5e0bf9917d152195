#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <vector>

namespace quendix::test {

// Shows `window` and gives it the keyboard, so its window shortcuts act
// (the offscreen platform has no window manager to do it).
inline void showActive(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
}

// A key press as the panel receives it while it has the keyboard.
inline void press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// The widgets of type T below `root` (the views carry no meta-object of
// their own, so `findChildren` cannot tell their types apart).
template <typename T>
std::vector<T*> widgetsOf(const QWidget* root, bool visibleOnly = false) {
  std::vector<T*> found;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* t = dynamic_cast<T*>(w); t != nullptr && (!visibleOnly || w->isVisible())) {
      found.push_back(t);
    }
  }
  return found;
}

}  // namespace quendix::test
