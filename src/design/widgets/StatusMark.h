#pragma once

#include <QWidget>

#include "design/HUDIcon.h"
#include "design/StatusMark.h"

namespace quendix::design {

// A 20 px round badge with a 12 px glyph, coloured by tone from the HUD
// palette. The row or card around it speaks the state.
class HUDStatusMark final : public QWidget {
 public:
  HUDStatusMark(HUDStatusTone tone, HUDIcon icon, QWidget* parent = nullptr);

  void setTone(HUDStatusTone tone);
  void setIcon(HUDIcon icon);

  QSize sizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  HUDStatusTone tone_;
  HUDIcon icon_;
};

}  // namespace quendix::design
