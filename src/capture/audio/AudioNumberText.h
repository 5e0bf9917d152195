#pragma once

#include <string>

namespace quendix {

// A double as the audio path's log lines print it: its shortest exact form,
// with at least one decimal ("48000.0", "0.5").
std::string audioDecimal(double value);

}  // namespace quendix
