#pragma once

#include <string>
#include <string_view>

namespace quendix {

// Removes from log text whatever looks like a credential, so that the log
// can leave the machine with a problem report: token members of JSON bodies,
// bearer tokens, Authorization headers, token/key/secret/password
// assignments in query, header, log and URL-encoded forms, long opaque tokens
// and JSON Web Tokens.
//
// Nine ICU regular-expression replacements run once each, in a fixed order,
// over the whole text; each sees the output of the one before. A value ends
// where the next credential's key begins, so that key's value goes too:
//
//   redactSensitiveLogContent("Authorization: Bearer abc")
//       == "Authorization: [REDACTED] [REDACTED]"
//   redactSensitiveLogContent("Bearer xBearer abc")
//       == "Bearer [REDACTED]Bearer [REDACTED]"
//
// Works on the text alone: the log file on disk is not touched. Invalid
// UTF-8 in the input comes back as U+FFFD. Pure and thread-safe (the compiled
// patterns are shared, read-only). Throws quendix::Error only when ICU
// cannot run at all (out of memory), never returning the text unredacted.
std::string redactSensitiveLogContent(std::string_view logText);

}  // namespace quendix
