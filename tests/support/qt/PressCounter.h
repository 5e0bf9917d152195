#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace quendix::test {

// A label that counts the mouse presses it receives, to tell where a click
// landed.
class PressCounter : public QLabel {
 public:
  using QLabel::QLabel;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ++presses;
    e->accept();
  }
};

}  // namespace quendix::test
