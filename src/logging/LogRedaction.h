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
// Nine rules run once each, in a fixed order, over the whole text; each
// sees the output of the one before. A value ends where the next
// credential's key begins, so that key's value goes too:
//
//   redactSensitiveLogContent("Authorization: Bearer abc")
//       == "Authorization: [REDACTED] [REDACTED]"
//   redactSensitiveLogContent("Bearer xBearer abc")
//       == "Bearer [REDACTED]Bearer [REDACTED]"
//
// Each rule is one forward scan without backtracking: a failed try goes on
// from where no match can start earlier, so time grows with the length of
// the text alone, and no value, however long, makes a rule give up on the
// rest of the text. Letters of keys match
// in any case, as Unicode case folding matches them ("\u017F" for "s").
//
// Works on the text alone: the log file on disk is not touched. Invalid
// UTF-8 in the input comes back as U+FFFD. Pure and thread-safe.
std::string redactSensitiveLogContent(std::string_view logText);

}  // namespace quendix
