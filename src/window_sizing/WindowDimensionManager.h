#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window_sizing/WindowDimensionCollection.h"

namespace quendix {

// The window-size catalogue built for one usable screen area, and the turn
// of a size key into a size:
//
//   WindowDimensionManager m(1440, 875);
//   m.size("1280_720");          // the catalogue entry, active
//   m.size("custom_1000_700");   // a custom size, never clamped here
//
// Immutable once built; safe to share between threads.
class WindowDimensionManager {
 public:
  WindowDimensionManager(int screenWidth, int screenHeight);

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  const WindowDimensionCollection& dimensionCollection() const { return dimensionCollection_; }

  WindowDimensionCollection makeDimensionCollection() const;
  // The size of a key: a readable "custom_<w>_<h>" key, else the first
  // catalogue entry with exactly that key (popular sizes first); nothing
  // when neither.
  std::optional<WindowSize> size(std::string_view key) const;

 private:
  int screenWidth_;
  int screenHeight_;
  WindowDimensionCollection dimensionCollection_;
};

}  // namespace quendix
