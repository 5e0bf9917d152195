#pragma once

#include <QColor>

class QVariantAnimation;
class QWidget;

namespace quendix::design {

// The colour a control shows for its state: each new wanted colour eases in
// over 150 ms (ease-out), or is taken at once when motion is reduced or it
// is already shown. Every step redraws the control, which owns the fade.
class ColorFade {
 public:
  explicit ColorFade(QWidget* control) : control_(control) {}
  ColorFade(const ColorFade&) = delete;
  ColorFade& operator=(const ColorFade&) = delete;

  QColor shown() const { return shown_; }
  // The running fade, if any.
  const QVariantAnimation* transition() const { return transition_; }

  // Ends a running fade and starts one toward `wanted`.
  void fadeTo(const QColor& wanted, bool reduceMotion);
  // Shows `color` from now on, with no redraw; a running fade goes on.
  void set(const QColor& color) { shown_ = color; }
  // Ends a running fade where it is.
  void stop();

 private:
  QWidget* control_;
  QColor shown_;
  QVariantAnimation* transition_ = nullptr;
};

}  // namespace quendix::design
