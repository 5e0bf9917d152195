#pragma once

#include <cstdint>
#include <string>

namespace quendix {

// The shortest text that reads back as the same double, with a fraction
// always ("120.0", "33.5", "1e+30"), for numbers stored as text.
std::string roundTripText(double value);

// 128 bits in the 8-4-4-4-12 hex form of a UUID; `upper` picks the letters'
// case, which stored values keep.
std::string uuidText(std::uint64_t high, std::uint64_t low, bool upper);

}  // namespace quendix
