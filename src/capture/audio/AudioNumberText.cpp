#include "capture/audio/AudioNumberText.h"

#include <charconv>

namespace quendix {

std::string audioDecimal(double value) {
  char text[32];
  std::string out(text, std::to_chars(text, text + sizeof text, value).ptr);
  const bool needsDecimal = out.find_first_of(".einf") == std::string::npos;
  return needsDecimal ? out + ".0" : out;
}

}  // namespace quendix
