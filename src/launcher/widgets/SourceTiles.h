#pragma once

#include <functional>
#include <optional>

#include "design/widgets/IconButtons.h"
#include "launcher/LauncherModel.h"
#include "launcher/presentation/LauncherPresentation.h"

class QHBoxLayout;

namespace quendix::design {
class HUDButton;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherText;

// One capture-mode tile: the mode's glyph over its title on a rounded
// plate, `selBg` with the selection ring while on, the hover shade under
// the pointer, else the control fill. Ctrl plus its digit presses it; it is
// spoken by the mode's name, selected while on. Disabled, it is drawn at
// 0.55 and ignores clicks and its key.
class SourceTile final : public design::HUDRingButton {
 public:
  SourceTile(CaptureMode mode, bool isOn, int index, std::function<void()> action,
             QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const { return on_; }
  CaptureMode mode() const { return mode_; }
  QColor plateColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CaptureMode mode_;
  bool on_;
  SourceTilePresentation presentation_;
};

// The frame of a source card: a leading view, the title over an optional
// subtitle taking the free width, a trailing view; on `panel2` when
// filled, with a 1 px `border` edge.
class SourceCard final : public QWidget {
 public:
  SourceCard(const SourceCardTexts& texts, QWidget* leading, QWidget* trailing,
             QWidget* parent = nullptr);
  LauncherText* titleText() const { return title_; }
  QWidget* subtitleView() const { return subtitle_; }
  bool filled() const { return filled_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool filled_;
  LauncherText* title_ = nullptr;
  QWidget* subtitle_ = nullptr;
};

// The outline "Change" / "Select area…" button of a card, at its ideal
// size.
design::HUDButton* makeChangeButton(const QString& title, std::function<void()> action,
                                    QWidget* parent);
// Shows a change button's state: a hidden one keeps its place in the layout
// but cannot be clicked, focused or heard.
void applyChangeButtonState(QWidget* button, ChangeButtonState state);

}  // namespace quendix::launcher
