#include "design/AppIcon.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace quendix::design {

std::string appIconLetter(std::string_view name) {
  if (name.empty()) return {};
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  int32_t end = text.moveIndex32(0, 1);  // one code point when the break rules cannot be loaded
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && characters) {
    characters->setText(text);
    characters->first();
    const int32_t next = characters->next();
    if (next != icu::BreakIterator::DONE) end = next;
  }
  icu::UnicodeString first(text, 0, end);
  // Locale-independent case mapping, the same letter for every user.
  first.toUpper(icu::Locale::getRoot());
  std::string out;
  first.toUTF8String(out);
  return out;
}

}  // namespace quendix::design
