#pragma once

#include <QWidget>

#include "launcher/LauncherModel.h"

namespace quendix::launcher {

// The card under the capture-mode tiles for the model's mode, drawn anew
// from the model whenever a value it shows changes: the display with its
// menu, the window with "Change" (the picker), the area with "Select
// area…", or the phone or tablet (searching, its problem notice, or ready
// with its menu). The display and device menus write the selection into
// the model themselves.
//
// Main thread; `model` must outlive the view.
class LauncherSourceCardView final : public QWidget {
 public:
  explicit LauncherSourceCardView(LauncherModel& model, QWidget* parent = nullptr);
  ~LauncherSourceCardView() override;
  // The card now shown (a SourceCard, or the notice of a device problem,
  // with its caption if any, in a holder).
  QWidget* card() const { return card_; }

 private:
  void rebuild();
  QWidget* makeDisplayCard();
  QWidget* makeWindowCard();
  QWidget* makeAreaCard();
  QWidget* makeDeviceCard();

  LauncherModel& model_;
  QWidget* card_ = nullptr;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace quendix::launcher
