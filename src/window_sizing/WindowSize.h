#pragma once

#include <cstdint>
#include <string>

namespace quendix {

// One size a target window can be resized to: a catalogue size (key
// "<width>_<height>") or a custom one (the key as given).
struct WindowSize {
  // Fresh for every record built.
  std::uint64_t id = 0;
  std::string key;
  int width = 0;   // points
  int height = 0;  // points
  // "<width> x <height>", with " (Custom)" after a custom size.
  std::string label;
  // Fits the screen the catalogue was built for; always true when custom.
  bool is_active = false;
  bool isCustom = false;

  // A record id never seen before in this process.
  static std::uint64_t nextId();
};

}  // namespace quendix
