#include "foundation/Text.h"

#include <algorithm>

namespace quendix {

namespace {

// The length of the well-formed sequence starting at `at`, or of the maximal
// subpart of one (then `complete` is false). Well-formed sequences follow the
// table of the Unicode standard: the second byte's range depends on the lead.
std::size_t sequenceAt(std::string_view bytes, std::size_t at, bool& complete) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  complete = true;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead == 0xE0) {
    needed = 2, low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    needed = 2;
  } else if (lead == 0xED) {
    needed = 2, high = 0x9F;
  } else if (lead == 0xF0) {
    needed = 3, low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    needed = 3;
  } else if (lead == 0xF4) {
    needed = 3, high = 0x8F;
  }
  std::size_t end = at + 1;
  std::size_t found = 0;
  while (found < needed && end < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[end]);
    if (next < (found == 0 ? low : 0x80) || next > (found == 0 ? high : 0xBF)) break;
    ++end;
    ++found;
  }
  complete = needed > 0 && found == needed;
  return end - at;
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    bool complete = false;
    i += sequenceAt(text, i, complete);
    if (!complete) return false;
  }
  return true;
}

std::string repairedUtf8(std::string_view bytes) {
  static constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool complete = false;
    const std::size_t length = sequenceAt(bytes, i, complete);
    if (complete) {
      text.append(bytes.substr(i, length));
    } else {
      text.append(kReplacementCharacter);
    }
    i += length;
  }
  return text;
}

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
  return out;
}

std::string asciiUppercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upperAscii);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace quendix
