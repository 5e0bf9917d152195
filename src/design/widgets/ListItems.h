#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/HUDIcon.h"
#include "design/ListItems.h"

class QVariantAnimation;

namespace quendix::design {

class FocusRing;

// A thin bar filled from the leading edge by `fraction` (clamped, see
// design/ListItems.h) over a `track`, taking the width offered. A new
// fraction slides the fill over 0.15 s, at once under Reduce Motion. Not
// read by assistive technology.
class HUDProgressBar final : public QWidget {
 public:
  explicit HUDProgressBar(double fraction, QWidget* parent = nullptr);
  void setFraction(double fraction);
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  // The part drawn filled now, and the running slide.
  double shownFilled() const { return shown_; }
  const QVariantAnimation* slide() const { return slide_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
  double shown_;
  bool reduceMotion_ = false;
  QVariantAnimation* slide_ = nullptr;
};

// A row of a selectable list (a settings sidebar): a rounded plate of
// `radius` that shows hover, press and selection, with the HUD focus ring
// outside it. The caller lays out the row's content in it; the row sets its
// content's text colour. The whole plate takes clicks. Callers announce the
// selection themselves.
class HUDListItem final : public QAbstractButton {
 public:
  HUDListItem(bool selected, double radius, std::function<void()> action,
              QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  bool isHovering() const { return hovering_; }
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  void setForceFocusRing(bool forced);
  ListItemLook look() const;
  // The plate colour shown now (hover changes ease in), and the running fade.
  QColor shownPlate() const { return shownPlate_; }
  const QVariantAnimation* fade() const { return fade_; }
  const FocusRing* focusRing() const { return ring_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor wantedPlate() const;
  void restyle(bool animated);

  bool selected_;
  double radius_;
  bool hovering_ = false;
  bool reduceMotion_ = false;
  bool forceRing_ = false;
  QColor shownPlate_;
  QVariantAnimation* fade_ = nullptr;
  FocusRing* ring_ = nullptr;
};

// A one-line tag of its own fixed size, filled or outlined.
class HUDBadge final : public QWidget {
 public:
  HUDBadge(const QString& text, bool outlined, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool outlined_;
};

// A text button in the `link` colour with an optional trailing icon,
// underlined while hovered and enabled, at 0.4 when disabled. Spoken by its
// title.
class HUDLinkButton final : public QAbstractButton {
 public:
  HUDLinkButton(const QString& title, std::optional<HUDIcon> icon, std::function<void()> action,
                QWidget* parent = nullptr);
  // 13 px medium unless set.
  void setTitleFont(const QFont& font);
  bool isUnderlined() const;
  bool isHovering() const { return hovering_; }
  void setForceFocusRing(bool forced);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QFont titleFont() const;

  std::optional<HUDIcon> icon_;
  std::function<void()> action_;
  bool hovering_ = false;
  bool forceRing_ = false;
  FocusRing* ring_ = nullptr;
};

}  // namespace quendix::design
