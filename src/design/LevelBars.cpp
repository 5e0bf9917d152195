#include "design/LevelBars.h"

#include <cmath>

namespace quendix::design {

bool levelBarLit(std::size_t index, std::size_t count, float level, bool active) {
  if (!active || index >= count) return false;
  const float threshold = static_cast<float>(index + 1) / static_cast<float>(count + 1);
  return level >= threshold;
}

Color levelBarColor(const HUDPalette& hud, bool lit) {
  return lit ? hud.ok : hud.hair;
}

double levelBarsWidth(std::size_t count) {
  if (count == 0) return 0;
  return static_cast<double>(count) * kLevelBarWidth +
         static_cast<double>(count - 1) * kLevelBarSpacing;
}

long levelBarsSpokenPercent(float level) {
  const double percent = static_cast<double>(level) * 100.0;
  if (!std::isfinite(percent)) return 0;
  return std::lrint(percent);
}

std::string microphoneLevelSpokenValue(float level, bool isOn) {
  if (!isOn) return {};
  constexpr float kMedium = 0.15f;
  constexpr float kHigh = 0.5f;
  if (level < kMedium) return "Microphone level low";
  if (level < kHigh) return "Microphone level medium";
  return "Microphone level high";
}

}  // namespace quendix::design
