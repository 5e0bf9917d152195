#pragma once

#include <string>

namespace quendix {

// A double as the audio path's log lines print it: its shortest exact form,
// with at least one decimal ("48000.0", "0.5").
std::string audioDecimal(double value);

// A double with `decimals` digits after the point ("0.50"), as the audio
// path's log lines print times.
std::string audioFixed(double value, int decimals);

}  // namespace quendix
