#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <functional>
#include <optional>

#include "design/HUDPalette.h"

class QMenu;

namespace quendix::design {

// The HUD's drop-down choice: an outlined full-width button showing the
// current choice's title and a chevron. A click pops a menu of every option
// 6 px below the control, at least as wide as it, from its leading edge, the
// current option ticked. The menu runs a nested loop in which queued work
// goes on, so the pick is read from the titles captured before it opened;
// closing it without a pick changes nothing.
class HUDSelect final : public QAbstractButton {
 public:
  // `label` is the spoken name; `onPick` gets the index of the picked option
  // in `options` as it was when the menu opened.
  HUDSelect(const QString& label, std::function<void(int)> onPick, QWidget* parent = nullptr);

  // The options' titles, and the title shown for the current choice with
  // its index among them (none when the choice is not among the options).
  void setOptions(QStringList titles);
  void setCurrent(const QString& title, std::optional<int> index);
  void setHUDPalette(const HUDPalette& palette);

  // Called with the menu just before it runs (tests look at it there).
  void setMenuObserver(std::function<void(QMenu&)> observer);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void popUp();

  QStringList titles_;
  QString currentTitle_;
  std::optional<int> currentIndex_;
  HUDPalette palette_ = HUDPalette::light();
  bool hovered_ = false;
  std::function<void(int)> onPick_;
  std::function<void(QMenu&)> menuObserver_;
};

}  // namespace quendix::design
