#include "launcher/widgets/LauncherAppIcon.h"

#include <algorithm>

namespace quendix::launcher {

QImage appIconImage(const AppIcon& icon) {
  if (!icon || icon->width <= 0 || icon->height <= 0 ||
      icon->argb.size() < static_cast<std::size_t>(icon->width) * icon->height) {
    return {};
  }
  QImage image(icon->width, icon->height, QImage::Format_ARGB32);
  for (int y = 0; y < icon->height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::copy_n(icon->argb.data() + static_cast<std::size_t>(y) * icon->width, icon->width, line);
  }
  return image;
}

}  // namespace quendix::launcher
