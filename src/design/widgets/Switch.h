#pragma once

#include <QAbstractButton>
#include <functional>

#include "design/Switch.h"

class QImage;
class QVariantAnimation;

namespace quendix::design {

class FocusRing;

// The HUD's on/off switch. The value belongs to the caller: a click (or
// Space with focus) hands the negation of the shown value to `onToggle` and
// slides the knob there over 0.15 s (at once under Reduce Motion); `setOn`
// shows a value set elsewhere at once. Spoken as a toggle (a checkable
// button) named by the label, which is not drawn, with the value "On" or
// "Off". Disabled: drawn at 0.4, clicks ignored.
class HUDSwitch final : public QAbstractButton {
 public:
  HUDSwitch(const QString& label, bool isOn, std::function<void(bool)> onToggle,
            QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return on_; }
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  void setForceFocusRing(bool forced);
  // How far the knob is drawn from off (0) to on (1), and the running slide.
  double knobProgress() const { return progress_; }
  const QVariantAnimation* slide() const { return slide_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void showValue(bool animated);
  void paintSwitch(QImage& layer) const;

  bool on_;
  double progress_;
  bool reduceMotion_ = false;
  bool forceRing_ = false;
  std::function<void(bool)> onToggle_;
  QVariantAnimation* slide_ = nullptr;
  FocusRing* ring_ = nullptr;
};

}  // namespace quendix::design
