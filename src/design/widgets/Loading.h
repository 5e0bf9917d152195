#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "design/Color.h"
#include "design/Theme.h"
#include "foundation/Clock.h"

class QPainter;
class QTimer;

namespace quendix::design {

// Repaints the widgets that move with the wall clock (spinners, pulsing
// skeletons) once per frame while any of them is shown: one timer for all,
// so they stay in step. Main thread only.
class FrameTicker {
 public:
  static void add(QWidget* widget);
  static void remove(QWidget* widget);
  static bool isTicking(const QWidget* widget);
};

// A quarter arc over a faint ring, one turn per wall-clock second, taken
// from the clock in force (every spinner shows the same angle). Turns also
// under Reduce Motion.
void paintSpinner(QPainter& painter, const QRectF& rect, double lineWidth, const QColor& color);
// The same at a given angle (degrees, clockwise) with the ring at
// `trackOpacity` of the colour; the quarter starts at 3 o'clock.
void paintSpinner(QPainter& painter, const QRectF& rect, double lineWidth, const QColor& color,
                  double trackOpacity, double angleDegrees);

class DSSpinner final : public QWidget {
 public:
  DSSpinner(double size, double lineWidth, QWidget* parent = nullptr);
  void setColor(QColor color);
  // The angle drawn now, degrees.
  double angle() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  double size_;
  double lineWidth_;
  QColor color_;
};

// The HUD's activity indicator: a quarter arc over a ring at
// `trackOpacity`, in `color` or else the HUD palette's `fg`. It starts
// turning, one clockwise turn per second, when it first comes on screen,
// unless Reduce Motion is on at that moment: then the arc stays at 3 o'clock
// for as long as it is shown. Reduce Motion is read only then. Hidden from
// assistive technology (the view around it says what is going on).
class HUDSpinner final : public QWidget {
 public:
  HUDSpinner(double size, double lineWidth, std::optional<QColor> color, double trackOpacity,
             QWidget* parent = nullptr);
  // Read when the spinner first comes on screen.
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  void setColor(std::optional<QColor> color);
  bool isTurning() const { return turning_; }
  // The angle drawn now, degrees clockwise from 3 o'clock.
  double angle() const;
  QColor strokeColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  double size_;
  double lineWidth_;
  std::optional<QColor> color_;
  double trackOpacity_;
  bool reduceMotion_ = false;
  bool turning_ = false;
  Clock::TimePoint turningSince_{};
};

// A placeholder block that pulses while content loads; still, at full
// opacity, under Reduce Motion. Without a width it takes the width offered.
class DSSkeleton final : public QWidget {
 public:
  DSSkeleton(std::optional<double> width, double height, double cornerRadius,
             std::optional<Color> color = std::nullopt, QWidget* parent = nullptr);
  void setReduceMotion(bool on);
  // The opacity drawn now.
  double opacity() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTicking();

  std::optional<double> width_;
  double height_;
  double cornerRadius_;
  std::optional<Color> color_;
  bool reduceMotion_ = false;
};

}  // namespace quendix::design
