#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>
#include <optional>
#include <vector>

namespace quendix::design {

// Lays buttons out at equal widths side by side, or stacked at full width
// when the row is narrower than its natural width (see ButtonRow.h in the
// core). Horizontally flexible: it takes the width its parent gives it.
// Buttons meant to fill their slot expand horizontally (HUD buttons made
// with `fullWidth`); others keep their width at the slot's leading edge,
// vertically centred.
class HUDEqualButtonsLayout final : public QLayout {
 public:
  explicit HUDEqualButtonsLayout(double spacing, QWidget* parent = nullptr);
  ~HUDEqualButtonsLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  void setGeometry(const QRect& rect) override;

  // Whether the buttons stand side by side at `width` (contents margins
  // included).
  bool fitsAt(int width) const;

 private:
  std::vector<double> idealWidths() const;
  std::vector<double> heightsAt(double width) const;
  double rowHeight(std::optional<double> proposedWidth) const;

  double spacing_;
  QList<QLayoutItem*> items_;
};

// A row of a few buttons at equal widths (a countdown's two buttons), built
// on HUDEqualButtonsLayout without margins.
class HUDButtonRow final : public QWidget {
 public:
  explicit HUDButtonRow(double spacing, QWidget* parent = nullptr);
  // Adds `button` after the others, reparenting it to the row.
  void addButton(QWidget* button);
  HUDEqualButtonsLayout* rowLayout() const { return layout_; }

 private:
  HUDEqualButtonsLayout* layout_;
};

}  // namespace quendix::design
