#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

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

}  // namespace quendix::test
