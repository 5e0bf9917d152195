#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "design/Components.h"
#include "design/HUDIcon.h"
#include "design/Theme.h"
#include "design/widgets/ColorFade.h"

class QVariantAnimation;

namespace quendix::design {

class FocusRing;

// The design system's push button: a filled rounded rectangle coloured by
// variant and state (hover, pressed; none while disabled), sized by control
// size, with the token `ring` focus ring. A text button may carry a leading
// icon; an icon-only button is a square with the smaller corner radius and
// its label as tooltip and accessible name. While loading, a spinner stands
// in for the icon and clicks do nothing, at full opacity.
class DSButton final : public QAbstractButton {
 public:
  struct Options {
    ButtonVariant variant = ButtonVariant::primary;
    Theme::ControlSize size = Theme::ControlSize::md;
    bool fullWidth = false;
    std::optional<HUDIcon> icon = std::nullopt;
  };
  // A text button.
  DSButton(const QString& title, Options options, std::function<void()> action,
           QWidget* parent = nullptr);
  // An icon-only button labelled `label`.
  static DSButton* iconButton(HUDIcon icon, const QString& label, ButtonVariant variant,
                              Theme::ControlSize size, std::function<void()> action,
                              QWidget* parent = nullptr);

  void setLoading(bool loading);
  bool isLoading() const { return loading_; }
  void setForceFocusRing(bool forced);
  // Hover and press colours change at once instead of easing over 0.15 s.
  void setReduceMotion(bool on);
  bool isHovered() const { return hovered_; }
  bool iconOnly() const { return iconOnly_; }
  // The plate colour being shown, and the running colour change (if any).
  QColor shownBackground() const { return background_.shown(); }
  const QVariantAnimation* backgroundTransition() const { return background_.transition(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QColor token(Theme::ColorToken t) const;
  QColor wantedBackground() const;
  void stateChanged();
  QFont labelFont() const;

  Options options_;
  bool iconOnly_ = false;
  bool loading_ = false;
  bool hovered_ = false;
  bool forceRing_ = false;
  std::function<void()> action_;
  bool reduceMotion_ = false;
  bool pressedShown_ = false;
  ColorFade background_{this};
  FocusRing* ring_ = nullptr;
};

}  // namespace quendix::design
