#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "design/SegmentedControl.h"

namespace quendix::design {

// A row of text chips on a rounded tray at its own fixed size; the selected
// chip is raised. A click on a chip selects it (also when it already is) and
// hands its index to `onPick`; a selection set from elsewhere shows at once.
// Each chip is a focusable button with the HUD focus ring, spoken by its
// title, the selected one checked; the control is a group named `label`.
// Callers with values of their own map them with `segmentIndexOf`.
class HUDSegmentedControl final : public QWidget {
 public:
  HUDSegmentedControl(const QString& label, const QStringList& titles, std::optional<int> selected,
                      std::optional<double> chipWidth, std::function<void(int)> onPick,
                      QWidget* parent = nullptr);

  void setSelectedIndex(std::optional<int> index);
  std::optional<int> selectedIndex() const { return selected_; }
  const std::vector<QAbstractButton*>& chips() const { return chips_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QAbstractButton*> chips_;
  std::optional<int> selected_;
  std::function<void(int)> onPick_;
  QSize traySize_;
};

}  // namespace quendix::design
