#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "design/LevelBars.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"

namespace quendix::design {

// The microphone meter: one bar per entry of `heights`, bottom-aligned in a
// 14 px frame, lit from the left by the level (see design/LevelBars.h). Redraws
// on every published level. Spoken as one element, "Microphone level", whose
// value is the level as a percentage in the user's locale, or "Off" while not
// active.
//
// Main thread only, like the model that publishes the level; `level` must
// outlive the meter.
class HUDLevelBars final : public QWidget {
 public:
  HUDLevelBars(Published<float>& level, std::vector<double> heights, bool isActive,
               QWidget* parent = nullptr);

  void setActive(bool active);
  bool isActive() const { return active_; }
  float level() const { return level_; }
  // What is spoken as the meter's value now.
  QString spokenValue() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void levelChanged(float level);

  std::vector<double> heights_;
  bool active_;
  float level_ = 0;
  Subscription subscription_;
};

// Gives `target` the coarse spoken microphone level ("Microphone level
// low", "medium" or "high"; nothing while off), recomputed on every
// published level. A button of ours speaks it as its value; any other widget
// as its description. Owned by `target`.
class MicrophoneLevelValue final : public QObject {
 public:
  MicrophoneLevelValue(QWidget* target, Published<float>& level, bool isOn);
  void setOn(bool on);
  QString value() const;

 private:
  void apply();

  QPointer<QWidget> target_;
  bool on_;
  float level_ = 0;
  Subscription subscription_;
};

}  // namespace quendix::design
