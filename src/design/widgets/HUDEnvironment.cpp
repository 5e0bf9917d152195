#include "design/widgets/HUDEnvironment.h"

#include <QWidget>

#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

// Owned by the widget it is installed on, so the palette goes with it.
class PaletteHolder final : public QObject {
 public:
  PaletteHolder(QWidget* owner, const HUDPalette& palette) : QObject(owner), palette(palette) {}
  HUDPalette palette;
};

PaletteHolder* holderOf(const QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* holder = dynamic_cast<PaletteHolder*>(child)) return holder;
  return nullptr;
}

}  // namespace

const HUDPalette& hudPaletteOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (const PaletteHolder* holder = holderOf(w)) return holder->palette;
  return HUDPalette::light();
}

void setHUDPalette(QWidget* root, const HUDPalette& palette) {
  if (PaletteHolder* holder = holderOf(root))
    holder->palette = palette;
  else
    new PaletteHolder(root, palette);
  restyleTree(root);
}

}  // namespace quendix::design
