#pragma once

#include <cstdint>

namespace quendix {

// Why a screen sample was delivered. The raw values are the numbers a
// sample buffer carries in its frame-status attachment.
enum class FrameStatus : std::int64_t {
  complete = 0,   // a new picture: the content changed (or it is the first one)
  idle = 1,       // nothing changed since the previous picture; no picture attached
  blank = 2,      // the content is blank
  suspended = 3,  // the content cannot be drawn now (the window is unmapped)
  started = 4,    // the stream has started
  stopped = 5,    // the stream has stopped
};

}  // namespace quendix
