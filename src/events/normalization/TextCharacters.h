#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quendix {

// User-perceived characters (extended grapheme clusters) of a UTF-8 text,
// the unit in which typed text is counted and masked: "e" followed by a
// combining accent is one character, "\r\n" is one character, an emoji with
// its modifiers is one character.
//
// Invalid UTF-8 does not fail: each bad byte becomes a character of its own,
// so a damaged text is still masked rather than dropped.
//
// Thread safety: every member may be called from any thread.
class TextCharacters {
 public:
  // Byte range of one character inside the text it was split from.
  struct Range {
    std::size_t offset;
    std::size_t length;
  };

  // The characters of `utf8`, in order; empty for an empty text.
  static std::vector<Range> split(std::string_view utf8);

  // True when the character's first code point has the Unicode White_Space
  // property (spaces, tabs, line breaks, no-break and ideographic spaces).
  static bool isWhitespace(std::string_view character);

  // `utf8` without white space and line breaks at either end.
  static std::string_view trimWhitespace(std::string_view utf8);
};

}  // namespace quendix
