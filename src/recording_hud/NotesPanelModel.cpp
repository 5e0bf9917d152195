#include "recording_hud/NotesPanelModel.h"

#include <algorithm>

namespace quendix::hud {

void NotesPanelModel::adjustFontSize(double delta) {
  const double next = std::min(std::max(fontSize.value() + delta, minFontSize), maxFontSize);
  if (next == fontSize.value()) return;
  fontSize.set(next);
  onFontSizeChange(next);
}

}  // namespace quendix::hud
