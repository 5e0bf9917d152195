#pragma once

#include <QWidget>

#include "design/HUDContrast.h"
#include "design/HUDPalette.h"
#include "foundation/Subscription.h"

namespace quendix::design {

// The root of every HUD panel: paints the palette's panel colour inside a
// rounded outline, cuts its children to that outline, and draws the edge
// rings (outer ring, then an inner ring 1 px inside it) above them. Outside
// the outline nothing is painted, so the window's corners stay clear. The
// palette's text colour becomes the children's default, the palette is the
// one the HUD controls inside draw with (`hudPaletteOf`), and its treatment
// picks the colour scheme they are drawn in.
class HUDSurface final : public QWidget {
 public:
  explicit HUDSurface(double cornerRadius, QWidget* parent = nullptr);

  void setPalette(const HUDPalette& palette);
  // Shows the theme's palette now and after each of its changes, without
  // reopening the panel.
  void follow(HUDTheme& theme);
  const HUDPalette& hudPalette() const { return palette_; }
  double cornerRadius() const { return cornerRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  class Edge;
  void applyPalette();

  double cornerRadius_;
  HUDPalette palette_ = HUDPalette::light();
  Edge* edge_ = nullptr;
  Subscription themeSubscription_;
};

}  // namespace quendix::design
