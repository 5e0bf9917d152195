#pragma once

#include <QWidget>

namespace quendix::launcher {

// The product mark (28 px) on a 48 px rounded tile in the palette's
// `selBg`, heading the signed-out and setup pages.
class LauncherMarkTile final : public QWidget {
 public:
  explicit LauncherMarkTile(QWidget* parent = nullptr);
  QColor tileColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quendix::launcher
