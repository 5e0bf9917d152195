#include "events/normalization/TextCharacters.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace quendix {

namespace {

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// One character iterator per thread: creating one loads ICU's rules, which
// costs far more than splitting a typed text.
icu::BreakIterator* characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

// Code points as characters: the fallback when ICU's break rules cannot be
// loaded. Keeps every byte of the text accounted for.
std::vector<TextCharacters::Range> splitCodePoints(std::string_view text) {
  std::vector<TextCharacters::Range> out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    (void)c;
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)});
  }
  return out;
}

}  // namespace

std::vector<TextCharacters::Range> TextCharacters::split(std::string_view utf8) {
  std::vector<Range> out;
  if (utf8.empty()) return out;

  if (isAscii(utf8)) {
    // Every ASCII byte is a character of its own except CR LF, which is one.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
        out.push_back({i, 2});
        ++i;
      } else {
        out.push_back({i, 1});
      }
    }
    return out;
  }

  icu::BreakIterator* iterator = characterIterator();
  if (iterator == nullptr) return splitCodePoints(utf8);

  UErrorCode status = U_ZERO_ERROR;
  // A UTF-8 text whose native indexes are byte offsets, so boundaries need
  // no conversion from UTF-16.
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return splitCodePoints(utf8);
  iterator->setText(text, status);
  if (U_FAILURE(status)) {
    utext_close(text);
    return splitCodePoints(utf8);
  }
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
  }
  // Leave the iterator pointing at nothing before the text goes away.
  UText* empty = utext_openUTF8(nullptr, "", 0, &status);
  iterator->setText(empty, status);
  utext_close(empty);
  utext_close(text);
  return out;
}

bool TextCharacters::isWhitespace(std::string_view character) {
  if (character.empty()) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(character.data());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(bytes, i, static_cast<int32_t>(character.size()), c);
  return c >= 0 && u_isUWhiteSpace(c);
}

std::string_view TextCharacters::trimWhitespace(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, 0, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace quendix
