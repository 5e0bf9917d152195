#pragma once

#include <cstdint>

namespace quendix {

// Status codes of the audio platform calls: 0 is success, anything else a
// failure that callers log in decimal. Backends pass their own codes through
// (negative errno values, FFmpeg's AVERROR codes); these are the ones the
// interface itself defines.
using AudioStatus = std::int32_t;

namespace audio_status {
inline constexpr AudioStatus kNoError = 0;
// The object (device, listener) is not known.
inline constexpr AudioStatus kBadObject = 0x21216F62;  // "!!ob"
// A value the call cannot take (a format the unit or file refuses).
inline constexpr AudioStatus kInvalidParameter = -50;
// No audio server or no such facility.
inline constexpr AudioStatus kUnavailable = -1;
// A write to a file that is not open, or already closed.
inline constexpr AudioStatus kInvalidFile = 0x6474613F;  // "dta?"
// A write that found the file's queue full: the slice was dropped.
inline constexpr AudioStatus kQueueFull = -108;
}  // namespace audio_status

}  // namespace quendix
