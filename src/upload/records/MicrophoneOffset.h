#pragma once

#include <cstdint>
#include <optional>

namespace quendix {

// The microphone tracks' offset against the video, from seconds to whole
// milliseconds, halves rounded away from zero (0.0125 s -> 13, -0.0125 s
// -> -13). Nothing for nothing, NaN or an infinite value, and for an offset
// whose milliseconds do not fit 64 bits (no real recording has one).
std::optional<std::int64_t> microphoneOffsetMilliseconds(std::optional<double> seconds);

}  // namespace quendix
