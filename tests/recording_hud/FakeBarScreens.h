#pragma once

#include <vector>

#include "recording_hud/RecordingBarController.h"

namespace quendix::hud {

// Screens, pointer and button as the case sets them.
class FakeBarScreens final : public BarScreens {
 public:
  std::vector<BarScreen> screens() const override { return all; }
  Point pointerLocation() const override { return pointer; }
  bool isLeftButtonDown() const override { return leftDown; }

  // A 1440 × 900 display with its panel at the top, and a 1920 × 1080 one
  // to its right with panels above and below.
  static std::vector<BarScreen> twoDisplays() {
    return {
        {{0, 0, 1440, 900}, {0, 0, 1440, 875}, 1, "UUID-A"},
        {{1440, 0, 1920, 1080}, {1440, 40, 1920, 1040}, 2, "UUID-B"},
    };
  }

  std::vector<BarScreen> all;
  Point pointer;
  bool leftDown = false;
};

}  // namespace quendix::hud
