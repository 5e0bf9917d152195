#pragma once

#include <QWidget>

#include "design/StatusWell.h"

namespace quendix::design {

class HUDSpinner;

// The 28 px tile at the start of a setup row showing its step's state (see
// design/StatusWell.h). A new state replaces the content at once. Hidden
// from assistive technology.
class HUDStatusWell final : public QWidget {
 public:
  explicit HUDStatusWell(StatusWellState state, QWidget* parent = nullptr);
  void setState(StatusWellState state);
  const StatusWellState& state() const { return state_; }
  // The spinner shown while waiting.
  const HUDSpinner* spinner() const { return spinner_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void followPalette();

  StatusWellState state_;
  HUDSpinner* spinner_ = nullptr;
};

}  // namespace quendix::design
