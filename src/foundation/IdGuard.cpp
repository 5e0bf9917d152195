#include "foundation/IdGuard.h"

namespace quendix {

namespace {

// Long enough for UUIDs and service ids, short enough for any file name.
constexpr std::size_t kMaxIdLength = 128;
// How much of a refused value an error message shows.
constexpr std::size_t kQuotedPrefixLength = 32;

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

std::string describe(std::string_view what, std::string_view id) {
  if (id.empty()) return "The " + std::string(what) + " is empty.";
  std::string shown;
  for (std::size_t i = 0; i < id.size() && i < kQuotedPrefixLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    shown += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  if (id.size() > kQuotedPrefixLength) shown += "\u2026";
  return "The " + std::string(what) + " \u201C" + shown + "\u201D is not valid.";
}

}  // namespace

bool isSafeId(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdLength || id == "." || id == "..") return false;
  for (const char ch : id) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

UnsafeIdError::UnsafeIdError(std::string_view what, std::string_view id)
    : Error(describe(what, id),
            "Ids may hold only letters, digits, '-', '_' and '.'. The value came from outside; "
            "if it came from a link, check the link, otherwise try again or update the app.") {}

std::string requireSafeId(std::string_view id, std::string_view what) {
  if (!isSafeId(id)) throw UnsafeIdError(what, id);
  return std::string(id);
}

namespace {

std::string percentEncode(std::string_view text, bool encodeEverything) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (isUnreserved(c) && !encodeEverything) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string percentEncodePathSegment(std::string_view segment) {
  // "." and ".." are unreserved characters, yet as whole segments URL
  // clients collapse them into the parent path; encode them so the value
  // never walks up.
  return percentEncode(segment, segment == "." || segment == "..");
}

std::string percentEncodeQueryComponent(std::string_view component) {
  return percentEncode(component, false);
}

}  // namespace quendix
