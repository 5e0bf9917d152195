#pragma once

#include <QAbstractButton>
#include <QString>
#include <functional>
#include <optional>

#include "design/Color.h"
#include "design/HUDIcon.h"

namespace quendix::design {

class FocusRing;

// What the buttons below share: hover tracking, keyboard focus, `action` on
// a click, a fresh draw when enabled, disabled or restyled, and the HUD focus
// ring, made once the button is shown in a parent.
class HUDRingButton : public QAbstractButton {
 public:
  void setForceFocusRing(bool forced);
  bool isHovered() const { return hovered_; }

 protected:
  HUDRingButton(double ringRadius, bool ringInset, std::function<void()> action, QWidget* parent);

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  double ringRadius_;
  bool ringInset_;
  std::function<void()> action_;
  bool hovered_ = false;
  bool forceRing_ = false;
  FocusRing* ring_ = nullptr;
};

// A square HUD button showing one icon on a rounded plate (close buttons,
// a banner's dismiss button): shaded while on or hovered, primary-coloured
// when prominent, 0.4 while disabled, with the HUD focus ring outside the
// square. The whole square takes clicks, also its corners outside the
// rounded plate. Colours change at once. The label is the tooltip and, unless
// a spoken label is given, the accessible name; while on, the button is
// announced as selected.
class HUDIconButton final : public HUDRingButton {
 public:
  struct Options {
    double size;       // side of the square
    double radius;     // of the plate and of the focus ring
    double glyph;      // side of the drawn icon
    double lineWidth;  // of the icon's strokes, in icon units
    bool isOn = false;
    bool isProminent = false;
    std::optional<Color> tint = std::nullopt;  // icon colour when not prominent; none: fg2
    std::optional<QString> spokenLabel = std::nullopt;
  };

  HUDIconButton(HUDIcon icon, const QString& label, Options options, std::function<void()> action,
                QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return options_.isOn; }
  const Options& options() const { return options_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HUDIcon icon_;
  Options options_;
};

// The same square button showing a short text ("A−", "A+") in semibold
// `fg2`, on a plate of radius 7 shaded while hovered.
class HUDTextIconButton final : public HUDRingButton {
 public:
  HUDTextIconButton(const QString& text, const QString& label, double size, double fontSize,
                    std::function<void()> action, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  double fontSize_;
};

// A whole selectable row (a workspace, device or window of the launcher):
// the row's own content, set as the button's layout, over a rounded
// background that shows the selection or the hover shade, with the focus
// ring inside the row. Only the rounded rectangle takes clicks. A disabled
// row is not dimmed; colours change at once.
class HUDRowButton final : public HUDRingButton {
 public:
  HUDRowButton(double radius, bool selected, std::function<void()> action,
               QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  double radius_;
  bool selected_;
};

}  // namespace quendix::design
