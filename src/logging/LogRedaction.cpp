#include "logging/LogRedaction.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quendix {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The text one rule reads, with the pieces the rules are made of. Positions
// are byte offsets into valid UTF-8. The tests of what begins at a position
// look ahead a bounded number of characters, or over one run of blanks;
// `quoted` and `value` read a whole value.
class Text {
 public:
  explicit Text(std::string_view s) : s_(s) {}

  std::size_t size() const { return s_.size(); }
  std::string_view slice(std::size_t from, std::size_t to) const {
    return s_.substr(from, to - from);
  }
  bool is(std::size_t i, char c) const { return i < s_.size() && s_[i] == c; }
  bool isQuote(std::size_t i) const { return is(i, '"') || is(i, '\''); }
  bool isContinuation(std::size_t i) const {
    return (static_cast<unsigned char>(s_[i]) & 0xC0) == 0x80;
  }

  // The length in bytes of the character at `i`.
  std::size_t charLength(std::size_t i) const {
    const auto lead = static_cast<unsigned char>(s_[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, s_.size() - i);
  }
  char32_t codePoint(std::size_t i) const {
    const auto lead = static_cast<unsigned char>(s_[i]);
    const std::size_t length = charLength(i);
    if (length == 1) return lead;
    char32_t c = lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (s_[i + k] & 0x3F);
    return c;
  }
  // The character before `i`; `i` must be past the first.
  std::size_t previous(std::size_t i) const {
    do --i;
    while (i > 0 && isContinuation(i));
    return i;
  }

  // The end of `word` at `i`, letters in any case, or npos. `word` is in
  // lower case; as case-blind matching does, the Kelvin sign stands for "k",
  // the long s for "s" and the sharp s for "ss".
  std::size_t word(std::size_t i, std::string_view lowerWord) const {
    for (std::size_t w = 0; w < lowerWord.size(); ++w) {
      const char c = lowerWord[w];
      if (i < s_.size() && lower(s_[i]) == c) {
        ++i;
      } else if (c == 'k' && s_.substr(i, 3) == "\xE2\x84\xAA") {
        i += 3;
      } else if (c == 's' && s_.substr(i, 2) == "\xC5\xBF") {
        i += 2;
      } else if (c == 's' && lowerWord.substr(w, 2) == "ss" &&
                 (s_.substr(i, 2) == "\xC3\x9F" || s_.substr(i, 3) == "\xE1\xBA\x9E")) {
        i += s_[i] == '\xC3' ? 2 : 3;  // the sharp s folds to "ss"
        ++w;
      } else {
        return npos;
      }
    }
    return i;
  }

  // The length of the blank at `i`, 0 when there is none.
  std::size_t blank(std::size_t i) const {
    if (i >= s_.size()) return 0;
    const auto c = static_cast<unsigned char>(s_[i]);
    if (c < 0x80) return (c >= '\t' && c <= '\r') || c == ' ' ? 1 : 0;
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint(i)), UCHAR_WHITE_SPACE)
               ? charLength(i)
               : 0;
  }
  std::size_t skipBlanks(std::size_t i) const {
    while (std::size_t n = blank(i)) i += n;
    return i;
  }
  // What ends a line for a character after a backslash.
  bool isLineEnd(std::size_t i) const {
    if (i >= s_.size()) return false;
    const char32_t c = codePoint(i);
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
  }
  // Letters, marks, digits and connectors, the word characters of "\b".
  bool isWordChar(std::size_t i) const {
    const auto c = static_cast<UChar32>(codePoint(i));
    if (c < 0x80) return isAsciiAlnum(static_cast<char>(c)) || c == '_';
    const auto type = u_charType(c);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_NON_SPACING_MARK ||
           type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_DECIMAL_DIGIT_NUMBER || type == U_CONNECTOR_PUNCTUATION || c == 0x200C ||
           c == 0x200D;
  }
  // Characters that join the one before them, which "\b" looks through.
  bool isJoining(std::size_t i) const {
    const auto c = static_cast<UChar32>(codePoint(i));
    return c >= 0x80 &&
           (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR);
  }
  bool isWordBoundary(std::size_t i) const {
    bool here = false;
    if (i < s_.size()) {
      if (isJoining(i)) return false;
      here = isWordChar(i);
    }
    bool before = false;
    for (std::size_t k = i; k > 0;) {
      k = previous(k);
      if (!isJoining(k)) {
        before = isWordChar(k);
        break;
      }
    }
    return here != before;
  }
  bool isDigit(std::size_t i) const {
    const auto c = static_cast<unsigned char>(s_[i]);
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(codePoint(i))) == U_DECIMAL_DIGIT_NUMBER;
  }

  // ":", "=", "%3A" or "%3D": what separates a key from its value in
  // header, query, log and URL-encoded forms.
  std::size_t separator(std::size_t i) const {
    if (is(i, ':') || is(i, '=')) return i + 1;
    if (const auto e = word(i, "%3a"); e != npos) return e;
    return word(i, "%3d");
  }
  // A key's optional escaped quote, blanks and separator.
  std::size_t afterKey(std::size_t e) const {
    if (is(e, '\\')) ++e;
    if (isQuote(e)) ++e;
    return separator(skipBlanks(e));
  }
  // "token", "api-key" and the like, "client_secret", "password".
  std::size_t secretWord(std::size_t i) const {
    if (const auto e = word(i, "token"); e != npos) return e;
    return otherSecretWord(i);
  }
  std::size_t otherSecretWord(std::size_t i) const {
    if (auto e = word(i, "api"); e != npos) {
      if (is(e, '_') || is(e, '-')) ++e;
      return word(e, "key");
    }
    if (const auto e = word(i, "client_secret"); e != npos) return e;
    return word(i, "password");
  }
  std::size_t jsonKeyWord(std::size_t i) const {
    if (const auto e = secretWord(i); e != npos) return e;
    return word(i, "authorization");
  }
  // "Bearer" and the blank after it, or npos.
  std::size_t bearer(std::size_t i) const {
    const auto e = word(i, "bearer");
    if (e == npos) return npos;
    if (blank(e) || is(e, '+') || word(e, "%20") != npos) return e;
    return npos;
  }

  // Whether another credential's key begins at `i`: a value ends there.
  bool keyAhead(std::size_t i) const {
    if (i >= s_.size()) return false;
    switch (lower(s_[i])) {
      case 'b':
        return bearer(i) != npos;
      case 'a':
        if (auto e = word(i, "authorization"); e != npos) {
          if (is(e, '\\')) ++e;
          if (isQuote(e)) ++e;
          e = skipBlanks(e);
          return is(e, ':') || word(e, "%3a") != npos;
        }
        [[fallthrough]];
      case 't':
      case 'c':
      case 'p':
        if (const auto e = secretWord(i); e != npos) return afterKey(e) != npos;
        return false;
      default:
        return false;
    }
  }
  // Whether a JSON member with a credential's key begins at `i`, quotes
  // escaped or not: a JSON string ends there.
  bool jsonKeyAhead(std::size_t i) const {
    if (is(i, '\\')) ++i;
    auto e = jsonKeyWord(i);
    if (e == npos) return false;
    if (is(e, '\\')) ++e;
    if (!is(e, '"')) return false;
    return is(skipBlanks(e + 1), ':');
  }
  // Whether an earlier rule already replaced the value at `i`.
  bool isDone(std::size_t i) const {
    if (is(i, '\\')) ++i;
    if (isQuote(i)) ++i;
    return word(i, "[redacted") != npos;
  }

  // A quoted value at `i`, quotes included: its end, or npos.
  std::size_t quoted(std::size_t i) const {
    std::size_t j = i + 1;
    if (is(i, '"')) {
      for (;;) {
        if (j >= s_.size() || keyAhead(j) || (is(j, '\\') && keyAhead(j + 1)) || is(j, '"')) break;
        if (is(j, '\\')) {
          if (j + 1 >= s_.size() || isLineEnd(j + 1)) break;
          j += 1 + charLength(j + 1);
        } else {
          j += charLength(j);
        }
      }
      return is(j, '"') ? j + 1 : npos;
    }
    if (is(i, '\'')) {
      while (j < s_.size() && !is(j, '\'') && !is(j, '\n') && !keyAhead(j)) j += charLength(j);
      return is(j, '\'') ? j + 1 : npos;
    }
    return npos;
  }
  // The end of an unquoted value at `i`: up to a blank, a quote, a
  // backslash, "&" or "%26", or the next key.
  std::size_t value(std::size_t i) const {
    while (i < s_.size() && !blank(i) && !is(i, '&') && !isQuote(i) && !is(i, '\\') &&
           !keyAhead(i) && word(i, "%26") == npos) {
      i += charLength(i);
    }
    return i;
  }
  // A quoted value, else an unquoted one: its end, or npos.
  std::size_t quotedOrValue(std::size_t i) const {
    if (const auto q = quoted(i); q != npos) return q;
    const auto v = value(i);
    return v > i ? v : npos;
  }

 private:
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

  std::string_view s_;
};

// One rule's try at a position `p`: the replacement of text[p, end), or,
// when it fails, where the next try may start (no match starts before it).
struct Attempt {
  std::size_t end = npos;
  std::string replacement;
  std::size_t resume = 0;
};

Attempt none(std::size_t resume) {
  return Attempt{npos, {}, resume};
}

// JSON members whose key ends in a credential's key, as a whole string: a
// header value such as "Bearer abc" goes too; inside, only another such
// member ends it. `escaped`: the same inside a JSON string that holds JSON.
Attempt jsonMember(const Text& t, std::size_t p, bool escaped) {
  const std::string_view quote = escaped ? "\\\"" : "\"";
  const auto quoteAt = [&](std::size_t i) { return t.slice(i, i + quote.size()) == quote; };
  auto e = t.jsonKeyWord(p);
  if (e == npos || !quoteAt(e)) return none(p + 1);
  e = t.skipBlanks(e + quote.size());
  if (!t.is(e, ':')) return none(p + 1);
  e = t.skipBlanks(e + 1);
  if (!quoteAt(e)) return none(p + 1);
  const std::size_t kept = e;
  std::size_t j = e + quote.size();
  for (;;) {
    if (j >= t.size() || t.jsonKeyAhead(j) || t.is(j, '"')) break;
    if (t.is(j, '\\')) {
      const bool pair =
          escaped ? j + 1 < t.size() && !t.is(j + 1, '"') : j + 1 < t.size() && !t.isLineEnd(j + 1);
      if (!pair) break;
      j += 1 + t.charLength(j + 1);
    } else {
      j += t.charLength(j);
    }
  }
  // No member starts inside what the scan passed over: it would have stopped there.
  if (!quoteAt(j)) return none(j);
  return Attempt{
      j + quote.size(),
      std::string(t.slice(p, kept)) + std::string(quote) + "[REDACTED]" + std::string(quote), 0};
}

// The bearer token after one or more "Bearer " words.
Attempt bearerToken(const Text& t, std::size_t p) {
  std::size_t v = p;
  for (;;) {
    auto e = t.bearer(v);
    if (e == npos) break;
    if (t.blank(e)) {
      v = t.skipBlanks(e);
    } else {
      v = t.is(e, '+') ? e + 1 : e + 3;
    }
  }
  if (v == p) return none(p + 1);
  const auto end = t.quotedOrValue(v);
  // Every "Bearer" up to `v` ends its words at `v` too, and fails there alike.
  if (end == npos) return none(v);
  return Attempt{end, std::string(t.slice(p, v)) + "[REDACTED]", 0};
}

// "Authorization" with its separator and blanks: their end, or npos.
std::size_t authorizationHeader(const Text& t, std::size_t p) {
  auto e = t.word(p, "authorization");
  if (e == npos) return npos;
  if (t.is(e, '\\')) ++e;
  if (t.isQuote(e)) ++e;
  e = t.skipBlanks(e);
  if (t.is(e, ':')) {
    ++e;
  } else if (const auto encoded = t.word(e, "%3a"); encoded != npos) {
    e = encoded;
  } else {
    return npos;
  }
  return t.skipBlanks(e);
}

// The Authorization header's first word (the scheme "Bearer", or what comes
// before the next key).
Attempt authorizationScheme(const Text& t, std::size_t p) {
  const auto g = authorizationHeader(t, p);
  if (g == npos) return none(p + 1);
  if (t.isDone(g)) return none(g);
  const auto scheme = [&](std::size_t k) {
    if (const auto e = t.word(k, "bearer");
        e != npos && (t.blank(e) || t.is(e, '+') || t.word(e, "%20") != npos)) {
      return e;
    }
    std::size_t j = k;
    while (j < t.size() && !t.blank(j) && !t.keyAhead(j)) j += t.charLength(j);
    return j > k ? j : npos;
  };
  auto end = t.isQuote(g) ? scheme(g + 1) : npos;
  if (end == npos) end = scheme(g);
  if (end == npos) return none(g);
  return Attempt{end, std::string(t.slice(p, g)) + "[REDACTED]", 0};
}

// The credential after the Authorization header's replaced scheme: a
// "Basic" or "Token" credential would otherwise leave the machine in clear.
Attempt authorizationCredential(const Text& t, std::size_t p) {
  auto e = authorizationHeader(t, p);
  if (e == npos) return none(p + 1);
  e = t.word(e, "[redacted]");
  if (e == npos) return none(p + 1);
  const auto spaces = [&](std::size_t i) {
    while (t.is(i, ' ') || t.is(i, '\t')) ++i;
    return i;
  };
  for (;;) {
    const auto k = spaces(e);
    const auto next = k > e ? t.word(k, "[redacted]") : npos;
    if (next == npos) break;
    e = next;
  }
  const auto v = spaces(e);
  if (v == e || t.isDone(v)) return none(p + 1);
  const auto end = t.quotedOrValue(v);
  if (end == npos) return none(p + 1);
  return Attempt{end, std::string(t.slice(p, v)) + "[REDACTED]", 0};
}

// A key's value in query, header, log and URL-encoded forms; the separator
// becomes "=". `tokenKey`: keys ending in "token", else the other keys.
Attempt keyValue(const Text& t, std::size_t p, bool tokenKey) {
  const auto key = tokenKey ? t.word(p, "token") : t.otherSecretWord(p);
  if (key == npos) return none(p + 1);
  auto v = t.afterKey(key);
  if (v == npos) return none(p + 1);
  v = t.skipBlanks(v);
  // No key starts before `v`; after it, none before where a scan stopped.
  if (t.isDone(v)) return none(v);
  auto end = t.quoted(v);
  if (end == npos) {
    const auto from = t.isQuote(v) ? v + 1 : v;
    const auto stop = t.value(from);
    if (stop == from) return none(v);
    end = stop;
  }
  return Attempt{end, std::string(t.slice(p, key)) + "=[REDACTED]", 0};
}

// Whole words of 40 to 64 letters and digits, perhaps after "<digits>|".
Attempt opaqueToken(const Text& t, std::size_t p) {
  if (t.isContinuation(p) || !t.isWordBoundary(p)) return none(p + 1);
  const auto run = [&](std::size_t from) {
    std::size_t j = from;
    while (j < t.size() && j - from <= 64 && isAsciiAlnum(t.slice(j, j + 1)[0])) ++j;
    const auto length = j - from;
    return length >= 40 && length <= 64 && t.isWordBoundary(j) ? j : npos;
  };
  std::size_t k = p;
  while (k < t.size() && t.isDigit(k)) k += t.charLength(k);
  auto end = k > p && t.is(k, '|') ? run(k + 1) : npos;
  if (end == npos) end = run(p);
  if (end == npos) return none(p + 1);
  return Attempt{end, "[REDACTED_TOKEN]", 0};
}

// JSON Web Tokens: "eyJ" and three dot-separated URL-safe Base64 parts.
Attempt webToken(const Text& t, std::size_t p) {
  if (t.slice(p, p + 3) != "eyJ") return none(p + 1);
  const auto part = [&](std::size_t j) {
    while (j < t.size()) {
      const char c = t.slice(j, j + 1)[0];
      if (!isAsciiAlnum(c) && c != '_' && c != '-') break;
      ++j;
    }
    return j;
  };
  // A token starting inside a part ends its parts where this one does, and
  // fails where it fails.
  const auto first = part(p + 3);
  if (first == p + 3 || !t.is(first, '.')) return none(first);
  const auto second = part(first + 1);
  if (second == first + 1 || !t.is(second, '.')) return none(second);
  const auto third = part(second + 1);
  if (third == second + 1) return none(second + 1);
  return Attempt{third, "[REDACTED_JWT]", 0};
}

using Rule = Attempt (*)(const Text&, std::size_t);

// Replaces every match of `rule`, leftmost first, each try starting where
// the last match ended; linear as long as each try costs no more than the
// text it passes over.
std::string apply(std::string_view text, Rule rule, bool (*mayStart)(char)) {
  const Text t(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    if (!mayStart(text[p])) {
      ++p;
      continue;
    }
    Attempt a = rule(t, p);
    if (a.end == npos) {
      p = std::max(p + 1, a.resume);
      continue;
    }
    out.append(text.substr(copied, p - copied)).append(a.replacement);
    copied = p = a.end;
  }
  out.append(text.substr(copied));
  return out;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::string redactSensitiveLogContent(std::string_view logText) {
  // Invalid UTF-8 comes back as U+FFFD, so every rule reads whole characters.
  std::string text;
  text.reserve(logText.size());
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(logText.data(), static_cast<int32_t>(logText.size())))
      .toUTF8String(text);

  const auto jsonStart = +[](char c) {
    c = lowerAscii(c);
    return c == 't' || c == 'a' || c == 'c' || c == 'p';
  };
  // The order matters: JSON members go first, as a whole string; the bearer
  // rule takes the token before the Authorization rules take the word
  // "Bearer" itself; and the token rule may take a JWT's middle segment
  // before the last rule looks for whole JWTs.
  text = apply(
      text, [](const Text& t, std::size_t p) { return jsonMember(t, p, false); }, jsonStart);
  text = apply(
      text, [](const Text& t, std::size_t p) { return jsonMember(t, p, true); }, jsonStart);
  text = apply(text, bearerToken, [](char c) { return lowerAscii(c) == 'b'; });
  text = apply(text, authorizationScheme, [](char c) { return lowerAscii(c) == 'a'; });
  text = apply(text, authorizationCredential, [](char c) { return lowerAscii(c) == 'a'; });
  text = apply(
      text, [](const Text& t, std::size_t p) { return keyValue(t, p, true); },
      [](char c) { return lowerAscii(c) == 't'; });
  text = apply(
      text, [](const Text& t, std::size_t p) { return keyValue(t, p, false); },
      [](char c) {
        c = lowerAscii(c);
        return c == 'a' || c == 'c' || c == 'p';
      });
  text = apply(text, opaqueToken,
               [](char c) { return isAsciiAlnum(c) || static_cast<unsigned char>(c) >= 0xC0; });
  text = apply(text, webToken, [](char c) { return c == 'e'; });
  return text;
}

}  // namespace quendix
