#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace quendix::design {

// The program's own keyboard-focus ring: a 2 px band just outside a control
// (corner radius grown by 2), or just inside it for a HUD ring made with
// `inset`, painted by a sibling overlay stacked above the control. The
// overlay takes no input, so clicks reach the control. It follows the
// control's geometry, visibility, parent and focus; `setForced` shows it
// without focus.
class FocusRing final : public QWidget {
 public:
  // A ring of a fixed colour at `opacity`.
  // Precondition: `control` has a parent widget (the ring's parent).
  FocusRing(QWidget* control, double controlRadius, QColor color, double opacity);

  // A HUD control's ring, in the `focusRing` colour of the control's HUD
  // palette (read at each paint, so it follows palette changes), never dimmed.
  // Precondition: `control` has a parent widget.
  static FocusRing* hud(QWidget* control, double controlRadius, bool inset = false);

  // Surround only this part of the control (in its coordinates; a
  // checkbox's box) instead of the whole control.
  void setControlArea(QRect area);
  void setForced(bool forced);
  void setColor(QColor color);
  void setControlRadius(double radius);
  // Whether the band is shown now.
  bool ringVisible() const;
  bool inset() const { return inset_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FocusRing(QWidget* control, double controlRadius, std::optional<QColor> color, double opacity,
            bool inset);
  void follow();

  QPointer<QWidget> control_;
  std::optional<QRect> area_;
  double controlRadius_;
  std::optional<QColor> color_;  // none: the HUD palette's
  double opacity_;
  bool inset_ = false;
  bool forced_ = false;
};

}  // namespace quendix::design
