#pragma once

#include <string>

namespace quendix {

// The shortest text that reads back as the same double, with a fraction
// always ("120.0", "33.5", "1e+30"), for numbers stored as text.
std::string roundTripText(double value);

}  // namespace quendix
