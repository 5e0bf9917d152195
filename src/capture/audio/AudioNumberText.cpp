#include "capture/audio/AudioNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quendix {

std::string audioDecimal(double value) {
  // Plain notation up to 2^53, where every integer is still exact; the
  // shortest general form would print 200000 as "2e+05".
  const auto format =
      std::fabs(value) < 9007199254740992.0 ? std::chars_format::fixed : std::chars_format::general;
  char text[64];
  std::string out(text, std::to_chars(text, text + sizeof text, value, format).ptr);
  const bool needsDecimal = out.find_first_of(".einf") == std::string::npos;
  return needsDecimal ? out + ".0" : out;
}

std::string audioFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace quendix
