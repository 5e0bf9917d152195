#pragma once

#include <QMargins>
#include <QWidget>

#include "design/NoteBox.h"

class QVBoxLayout;

namespace quendix::design {

class BorderOverlay;

// A tinted box around content of any kind (notes, warnings, errors): its
// tone's fill, the content inset by `padding`, and a 1 px border drawn
// inside the rounded edge over the content, so content at zero padding
// touches the border. The content picks its own font and colours.
class HUDNoteBox final : public QWidget {
 public:
  HUDNoteBox(HUDNoteTone tone, double radius, QMargins padding, QWidget* parent = nullptr);

  // The layout that holds the content, its margins the padding.
  QVBoxLayout* contentLayout() const { return layout_; }
  void setTone(HUDNoteTone tone);
  HUDNoteTone tone() const { return tone_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  HUDNoteTone tone_;
  double radius_;
  QVBoxLayout* layout_ = nullptr;
  BorderOverlay* border_ = nullptr;
};

}  // namespace quendix::design
