#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace quendix::design {

// The program's own keyboard-focus ring: a 2 px band just outside a control
// (corner radius grown by 2), painted by a sibling overlay stacked above the
// control. The overlay takes no input, so clicks reach the control. It
// follows the control's geometry, visibility and focus; `setForced` shows it
// without focus.
class FocusRing final : public QWidget {
 public:
  // Precondition: `control` has a parent widget (the ring's parent).
  FocusRing(QWidget* control, double controlRadius, QColor color, double opacity);

  void setForced(bool forced);
  void setColor(QColor color);
  void setControlRadius(double radius);
  // Whether the band is shown now.
  bool ringVisible() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  QPointer<QWidget> control_;
  double controlRadius_;
  QColor color_;
  double opacity_;
  bool forced_ = false;
};

}  // namespace quendix::design
