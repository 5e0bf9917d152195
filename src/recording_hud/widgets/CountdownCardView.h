#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

#include "design/panels/DSHUDPanel.h"
#include "foundation/Subscription.h"
#include "recording_hud/CountdownController.h"

class QVariantAnimation;

namespace quendix::design {
class HUDTheme;
class PanelEnvironment;
}

namespace quendix::hud {

// The countdown card, painted from its model: the ring and the number with
// Cancel and Start now while counting, a spinner and "Starting recording…"
// while the engine starts, the danger note with Copy details and Try again
// after a failed start. Return and Escape act per phase.
//
// Main thread only; the model and the theme outlive the view.
class CountdownCardView final : public QWidget {
 public:
  CountdownCardView(CountdownModel& model, design::HUDTheme& theme,
                    std::function<bool()> reduceMotion, QWidget* parent = nullptr);
  ~CountdownCardView() override;

  QSize sizeHint() const override;
  // The ring's drawn fraction now (it eases towards the model's).
  double shownRingProgress() const { return ring_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Button {
    QRectF rect;
    QString label;
    QString key;
    bool primary = false;
    std::function<void()> action;
  };
  std::vector<Button> buttons() const;
  double bodyHeight(int width) const;
  void followRing();

  CountdownModel& model_;
  design::HUDTheme& theme_;
  std::function<bool()> reduceMotion_;
  double ring_ = 1.0;
  double spin_ = 0;
  QPointer<QVariantAnimation> ringAnimation_;
  QPointer<QVariantAnimation> spinner_;
  std::vector<Subscription> subscriptions_;
};

// The card panel's windows, with the card over the controller's model.
CountdownController::CardFactory countdownCardWindows(design::PanelEnvironment& panels,
                                                      std::function<bool()> reduceMotion);

// The outline's windows: a transparent frame stroked 3 points wide in the
// palette's primary, taking no input and never the keyboard.
CountdownController::OutlineFactory qtOutlineWindows(design::PanelEnvironment& panels);

}  // namespace quendix::hud
