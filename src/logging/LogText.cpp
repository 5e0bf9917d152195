#include "logging/LogText.h"

#include <charconv>

namespace quendix::log_text {

std::string fixedDecimals(double value, int decimals) {
  char buffer[400];  // the largest double in fixed notation needs 309 digits
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t breakSize = 0;
    if (c >= 0x0A && c <= 0x0D) {
      breakSize = 1;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x85) {
      breakSize = 2;
    } else if (c == 0xE2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      breakSize = 3;
    }
    if (breakSize == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += breakSize;
    start = i;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace quendix::log_text
