#pragma once

#include <string>

namespace quendix {

// Numbers in log lines and error texts as the recorder prints them: a
// double in its shortest exact form with at least one decimal ("0.0",
// "1365.0", "101.5").
std::string formatDouble(double value);

// printf-style formatting into a std::string ("%.3f" and the like).
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quendix
