#pragma once

#include <optional>
#include <vector>

#include "foundation/Geometry.h"

namespace quendix::design {

// One screen in placement coordinates (bottom-left origin): its whole frame
// and the part windows may use (less panels and docks).
struct ScreenInfo {
  BottomLeftOriginRect frame;
  BottomLeftOriginRect visibleFrame;

  bool operator==(const ScreenInfo&) const = default;
};

// The screens as the standard windows' placement needs them. The Qt
// backend reads QScreen and the pointer; tests use fixed values.
//
// Main thread only.
class Screens {
 public:
  virtual ~Screens() = default;

  // In the desktop's order; the first is the one the flip measures from.
  virtual std::vector<ScreenInfo> screens() const = 0;
  // The pointer, bottom-left origin.
  virtual Point pointerLocation() const = 0;
  // The screen of the program's active window, if any.
  virtual std::optional<ScreenInfo> keyWindowScreen() const = 0;
  // The primary screen, if any.
  virtual std::optional<ScreenInfo> mainScreen() const = 0;
};

// Fixed screens for tests.
class FixedScreens final : public Screens {
 public:
  std::vector<ScreenInfo> screens() const override { return all; }
  Point pointerLocation() const override { return pointer; }
  std::optional<ScreenInfo> keyWindowScreen() const override { return keyWindow; }
  std::optional<ScreenInfo> mainScreen() const override {
    if (main) return main;
    if (all.empty()) return std::nullopt;
    return all.front();
  }

  std::vector<ScreenInfo> all;
  Point pointer;
  std::optional<ScreenInfo> keyWindow;
  std::optional<ScreenInfo> main;
};

}  // namespace quendix::design
