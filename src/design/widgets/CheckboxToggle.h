#pragma once

#include <QAbstractButton>
#include <QRectF>

namespace quendix::design {

class FocusRing;

// A HUD checkbox: a 16 px rounded box, filled `primary` and ticked when on,
// followed by its label (13 px medium, `fg`, wrapping onto several lines
// with the box kept level with the first). The whole rectangle, label
// included, toggles it; while disabled it is drawn at 0.4 and ignores
// clicks. The focus ring surrounds the box. Spoken as a checkbox named by
// its label with the value "Checked" or "Unchecked". Colours change at once.
class HUDCheckbox final : public QAbstractButton {
 public:
  explicit HUDCheckbox(const QString& label, QWidget* parent = nullptr);

  void setForceFocusRing(bool forced);
  bool isHovered() const { return hovered_; }
  // Where the box lies, in the checkbox's coordinates.
  QRectF boxRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double boxTop() const;
  double textTop() const;
  QRectF textRect(double width) const;
  void placeRing();

  bool hovered_ = false;
  bool forceRing_ = false;
  FocusRing* ring_ = nullptr;
};

}  // namespace quendix::design
