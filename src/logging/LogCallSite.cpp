#include "logging/LogCallSite.h"

#include <cctype>

namespace quendix {

namespace {

bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '~' || c == '$';
}

// Index of the bracket that opens the one closing at `close`, scanning
// backwards; npos when unbalanced.
std::size_t matchingOpen(std::string_view text, std::size_t close, char open, char shut) {
  int depth = 0;
  for (std::size_t i = close + 1; i-- > 0;) {
    if (text[i] == shut) ++depth;
    if (text[i] == open && --depth == 0) return i;
  }
  return std::string_view::npos;
}

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Where the word "operator" starts as a name of its own in `name`, or npos.
std::size_t operatorKeyword(std::string_view name) {
  constexpr std::string_view keyword = "operator";
  for (std::size_t at = name.rfind(keyword); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : name.rfind(keyword, at - 1)) {
    const bool startsWord = at == 0 || !isIdentifierChar(name[at - 1]);
    const std::size_t after = at + keyword.size();
    const bool endsWord = after == name.size() || !isIdentifierChar(name[after]);
    if (startsWord && endsWord) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view LogCallSite::functionOwnName(std::string_view signature) {
  std::string_view text = trimRight(signature);
  // Template arguments come last, as " [with T = int]".
  if (!text.empty() && text.back() == ']') {
    const std::size_t open = matchingOpen(text, text.size() - 1, '[', ']');
    if (open != std::string_view::npos) text = trimRight(text.substr(0, open));
  }
  // A lambda is named after the function around it: "f(int)::<lambda()>".
  if (const std::size_t lambda = text.find("::<lambda"); lambda != std::string_view::npos) {
    text = text.substr(0, lambda);
  }
  // The parameter list is the last balanced "(...)"; qualifiers such as
  // "const" or "noexcept" may follow it.
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return signature;
  const std::size_t open = matchingOpen(text, close, '(', ')');
  if (open == std::string_view::npos) return signature;
  std::string_view name = trimRight(text.substr(0, open));

  // Operators keep their symbols ("operator()", "operator<", "operator bool").
  if (const std::size_t at = operatorKeyword(name); at != std::string_view::npos) {
    return name.substr(at);
  }
  if (!name.empty() && name.back() == '>') {
    const std::size_t angle = matchingOpen(name, name.size() - 1, '<', '>');
    if (angle != std::string_view::npos) name = name.substr(0, angle);
  }
  std::size_t start = name.size();
  while (start > 0 && isIdentifierChar(name[start - 1])) --start;
  if (start == name.size()) return signature;
  return name.substr(start);
}

}  // namespace quendix
