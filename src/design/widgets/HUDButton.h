#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "design/HUDButtonStyle.h"
#include "design/HUDIcon.h"
#include "design/widgets/ColorFade.h"

class QVariantAnimation;

namespace quendix::design {

class FocusRing;

// A text button of the HUD panels in a `HUDButtonStyle`: the plate colour
// follows the active flag (enabled and hovered or pressed) and eases over
// 0.15 s unless Reduce Motion; the label shrinks to the style's minimum
// scale, then is truncated on its one line; the whole rounded plate takes
// clicks, also where it is clear. Colours come from the HUD palette of the
// widget tree (`hudPaletteOf`).
class HUDButton final : public QAbstractButton {
 public:
  // An icon before the title, `spacing` apart.
  struct Icon {
    HUDIcon icon;
    double size;
    double lineWidth;
  };

  HUDButton(const QString& title, HUDButtonStyle style, std::function<void()> action,
            QWidget* parent = nullptr);

  // A key cap after the title, `spacing` apart: the key that presses it.
  struct KeyCap {
    QString text;
    bool onPrimary;
  };

  void setIcon(std::optional<Icon> icon);
  void setKeyCap(std::optional<KeyCap> cap);
  // Where the key cap is drawn at the current size (empty without one).
  QRectF keyCapRect() const;
  void setForceFocusRing(bool forced);
  // Plate colours change at once instead of easing over 0.15 s.
  void setReduceMotion(bool on);

  const HUDButtonStyle& style() const { return style_; }
  bool isHovered() const { return hovered_; }
  // The plate colour shown now, and the running colour change (if any).
  QColor shownPlate() const { return plate_.shown(); }
  const QVariantAnimation* plateTransition() const { return plate_.transition(); }
  // The scale the label is drawn at in the current width.
  double shownLabelScale() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  HUDButtonState state() const;
  QColor wantedPlate() const;
  void stateChanged();
  QFont labelFont() const;
  double contentWidth() const;  // icon, title, key cap and spacings at full size
  double keyCapWidth() const;   // with the spacing before it; 0 without a cap

  HUDButtonStyle style_;
  std::optional<Icon> icon_;
  std::optional<KeyCap> keyCap_;
  std::function<void()> action_;
  bool hovered_ = false;
  bool forceRing_ = false;
  bool reduceMotion_ = false;
  ColorFade plate_{this};
  FocusRing* ring_ = nullptr;
};

}  // namespace quendix::design
