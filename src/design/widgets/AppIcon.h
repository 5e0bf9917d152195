#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace quendix::design {

// An application's icon at size × size, stretched to the square (a
// non-square image is distorted, not letterboxed); without an icon, a grey
// rounded tile with the first character of the name, upper-cased, in white
// bold at half the size. Fixed colours: it does not follow the palette.
class HUDAppIcon final : public QWidget {
 public:
  // A null `icon` gives the placeholder tile.
  HUDAppIcon(QImage icon, const QString& name, double size, double radius,
             QWidget* parent = nullptr);

  void setIcon(QImage icon);
  // The letter shown on the tile (empty with an icon or an empty name).
  QString letter() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage icon_;
  QString name_;
  double size_;
  double radius_;
};

}  // namespace quendix::design
