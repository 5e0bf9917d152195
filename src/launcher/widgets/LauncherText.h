#pragma once

#include <QWidget>

#include "design/HUDPalette.h"

namespace quendix::launcher {

// One line of launcher text in a colour of the HUD palette of its widget
// tree (so it follows palette changes), cut at `elide` when narrower than
// the text; its ideal width is the whole text's. Spoken as its text.
class LauncherText final : public QWidget {
 public:
  using Role = design::Color design::HUDPalette::*;

  LauncherText(const QString& text, const QFont& font, Role color, QWidget* parent = nullptr,
               Qt::TextElideMode elide = Qt::ElideRight);
  void setText(const QString& text);
  QString text() const { return text_; }
  void setColorRole(Role color);
  // Spoken as a heading instead of plain text.
  void setHeading(bool heading) { heading_ = heading; }
  bool isHeading() const { return heading_; }
  QColor textColor() const;
  // The text as drawn in the current width.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  Role color_;
  Qt::TextElideMode elide_;
  bool heading_ = false;
};

}  // namespace quendix::launcher
