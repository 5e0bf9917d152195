#pragma once

#include <QAbstractButton>
#include <QPointer>

namespace quendix::design {

class FocusRing;
class HUDText;

// The explanation of a setting, opened below its info button: a popup that
// closes on a click outside it or Escape. A press on the button it belongs
// to closes it without being passed on to the button, so that the button
// does not open it again at once.
class InfoPopover final : public QWidget {
 public:
  InfoPopover(const QString& text, QWidget* button);
  const HUDText* text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QWidget> button_;
  HUDText* text_;
};

// The small info glyph after a setting's title. A click opens the setting's
// explanation below it, a second click closes it. The glyph is `fg` while
// the pointer is over it or the explanation is open, `muted` otherwise.
// Spoken as "About <title>" with the explanation as its hint.
class HUDInfoButton final : public QAbstractButton {
 public:
  HUDInfoButton(const QString& title, const QString& text, QWidget* parent = nullptr);

  bool isShown() const { return popover_ != nullptr && popover_->isVisible(); }
  bool isHovering() const { return hovering_; }
  QColor glyphColor() const;
  // The open explanation, if any.
  InfoPopover* popover() const { return popover_; }
  void setForceFocusRing(bool forced);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void toggle();

  QString text_;
  bool hovering_ = false;
  bool forceRing_ = false;
  QPointer<InfoPopover> popover_;
  FocusRing* ring_ = nullptr;
};

}  // namespace quendix::design
