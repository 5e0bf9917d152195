#pragma once

#include <QColor>
#include <QWidget>

#include "design/HUDIcon.h"

namespace quendix::design {

// One HUD icon in a size × size frame, in the widget's text colour unless
// given one. Hidden from assistive technology: the control around it carries
// the label.
class HUDGlyph final : public QWidget {
 public:
  HUDGlyph(HUDIcon icon, double size, double lineWidth, QWidget* parent = nullptr);
  void setColor(QColor color);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HUDIcon icon_;
  double size_;
  double lineWidth_;
  QColor color_;
};

// The product mark at size × size.
class QuendixMark final : public QWidget {
 public:
  explicit QuendixMark(double size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
};

}  // namespace quendix::design
