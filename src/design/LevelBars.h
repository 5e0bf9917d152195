#pragma once

#include <cstddef>
#include <string>

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// A microphone meter of thin bars that light from left to right as the
// level rises. The bars' heights are a fixed silhouette chosen by the
// caller; the level only decides which are lit.
inline constexpr double kLevelBarWidth = 3;
inline constexpr double kLevelBarSpacing = 2;
inline constexpr double kLevelBarRadius = 1;
inline constexpr double kLevelBarsHeight = 14;

// Bar `index` of `count` is lit while active and `level` reaches
// (index + 1) / (count + 1), both sides in single precision: with four bars
// the steps are 0.2, 0.4, 0.6 and 0.8.
bool levelBarLit(std::size_t index, std::size_t count, float level, bool active);
// `ok` when lit, `hair` otherwise.
Color levelBarColor(const HUDPalette& hud, bool lit);
// n bars with their spacing; nothing for no bars.
double levelBarsWidth(std::size_t count);

// The meter's spoken value as a whole percentage (rounded half to even, as
// number formatting does), or none when the microphone is off ("Off").
// `level` is kept in 0...1 by its owner.
long levelBarsSpokenPercent(float level);

// The coarse spoken level a row or the recording bar gives its element:
// "Microphone level low" below 0.15, "... medium" below 0.5, "... high" from
// 0.5; empty when the microphone is off.
std::string microphoneLevelSpokenValue(float level, bool isOn);

}  // namespace quendix::design
