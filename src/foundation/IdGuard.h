#pragma once

#include <string>
#include <string_view>

#include "foundation/Error.h"

namespace quendix {

// Ids that come from outside (service answers, links) pass this guard before
// they name a file or folder. Accepted: 1 to 128 characters of ASCII
// letters, digits, '-', '_' and '.', but never "." or "..". So no "/", no
// NUL, no spaces, no leading "~" expansion.
bool isSafeId(std::string_view id);

class UnsafeIdError : public Error {
 public:
  UnsafeIdError(std::string_view what, std::string_view id);
};

// Returns the id when it is safe; throws UnsafeIdError naming `what`
// ("recording id") otherwise. The message quotes at most a short, printable
// prefix of the refused value.
std::string requireSafeId(std::string_view id, std::string_view what = "id");

// Percent-encodes everything but RFC 3986 unreserved characters, so the
// value stays one path segment whatever it holds ("a/b" -> "a%2Fb").
std::string percentEncodePathSegment(std::string_view segment);

// Percent-encodes everything but RFC 3986 unreserved characters, for a query
// name or value ("a b&c" -> "a%20b%26c").
std::string percentEncodeQueryComponent(std::string_view component);

}  // namespace quendix
