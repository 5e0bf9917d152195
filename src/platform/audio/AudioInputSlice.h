#pragma once

#include <cstddef>
#include <cstdint>

namespace quendix {

// One slice of captured input in the unit's client format, lent to the
// input callback for the duration of the call.
struct AudioInputSlice {
  const std::byte* data = nullptr;
  std::uint32_t frames = 0;  // at most AudioInputUnit::kMaxSliceFrames
  std::uint32_t bytes = 0;   // frames × bytes per frame
  double hostTime = 0;       // host clock seconds when its first frame was captured, as the
                             // server's timing reports estimate it
  double sampleTime = 0;     // frames delivered by this unit before this slice
};

}  // namespace quendix
