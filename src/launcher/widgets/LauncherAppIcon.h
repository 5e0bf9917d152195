#pragma once

#include <QImage>

#include "launcher/OnScreenWindows.h"

namespace quendix::launcher {

// An application's icon as an image; a null image (the letter tile) when
// there is none or its pixels do not fill its size.
QImage appIconImage(const AppIcon& icon);

}  // namespace quendix::launcher
