#include "logging/LogRedaction.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <utility>

#include "foundation/Error.h"

namespace quendix {

namespace {

struct RedactionRule {
  const char* pattern;
  const char* replacement;
};

// In ICU syntax; "$1" is the first group. The order matters: rule 2 replaces
// the bearer token before rule 3 replaces the word "Bearer" itself, and rule
// 7 may take a JWT's middle segment before rule 8 looks for whole JWTs.
//
// Logs carry the same credential in JSON, header, query and URL-encoded
// forms, so the rules accept "-" in JSON keys, escaped quotes inside JSON
// strings, "%20" or "+" as the blank after "Bearer", "%3A"/"%3D" as the
// separator and "&" or "%26" as the end of a value (a bearer token holds
// neither). A "token:" after "Bearer" or after a redacted Authorization
// scheme is left to rule 5, which takes the value behind it; taking the word
// "token" instead would leave the value in clear.
constexpr std::array<RedactionRule, 8> kRules{{
    {R"re((?i)("[A-Za-z_-]*(?:token|api[_-]?key|client_secret|password)"\s*:\s*)"(?:[^"\\]|\\.)*")re",
     R"re($1"[REDACTED]")re"},
    {R"re((?i)((?:Bearer(?:\s+|%20|\+))++)(?![A-Za-z_-]*token\s*(?:[:=]|%3A|%3D))(?:(?!%26)[^\s\n&])+)re",
     "$1[REDACTED]"},
    {R"re((?i)(Authorization\s*:\s*)[^\s\n]+)re", "$1[REDACTED]"},
    // The rule above takes only the scheme word; a "Basic" or "Token"
    // credential after it would otherwise leave the machine in clear, and so
    // would a word after a bearer token that itself ends in "Bearer".
    {R"re((?i)(Authorization\s*:\s*\[REDACTED\](?:[ \t]+\[REDACTED\])*+[ \t]+)(?![A-Za-z_-]*token\s*[:=])[^\s\n]+)re",
     "$1[REDACTED]"},
    {R"re((?i)(?:\b|(?<=%[0-9A-F]{2}))([A-Za-z_]*token)\s*(?:[:=]|%3A|%3D)\s*((?:(?!%26)[^\s\n&\"])+))re",
     "$1=[REDACTED]"},
    {R"re((?i)(api[_-]?key|client_secret|password)\s*(?:[:=]|%3A|%3D)\s*((?:(?!%26)[^\s\n&])+))re",
     "$1=[REDACTED]"},
    {R"re(\b(?:\d+\|)?[A-Za-z0-9]{40,64}\b)re", "[REDACTED_TOKEN]"},
    {R"re(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)re", "[REDACTED_JWT]"},
}};

struct CompiledRule {
  std::unique_ptr<icu::RegexPattern> pattern;
  icu::UnicodeString replacement;
};

// Compiled once; a RegexPattern is safe to share between threads, only its
// matchers are not.
const std::array<CompiledRule, kRules.size()>& compiledRules() {
  static const auto rules = [] {
    std::array<CompiledRule, kRules.size()> compiled;
    for (std::size_t i = 0; i < kRules.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError where{};
      compiled[i].pattern.reset(icu::RegexPattern::compile(
          icu::UnicodeString::fromUTF8(kRules[i].pattern), 0, where, status));
      if (U_FAILURE(status)) {
        throw Error(std::string("The log redaction pattern ") + kRules[i].pattern +
                    " does not compile: " + u_errorName(status) + ".");
      }
      compiled[i].replacement = icu::UnicodeString::fromUTF8(kRules[i].replacement);
    }
    return compiled;
  }();
  return rules;
}

}  // namespace

std::string redactSensitiveLogContent(std::string_view logText) {
  const auto& rules = compiledRules();
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(logText.data(), static_cast<int32_t>(logText.size())));
  for (const CompiledRule& rule : rules) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString next;
    {
      // The matcher reads `text` in place, so it must be gone before `text`
      // is replaced.
      std::unique_ptr<icu::RegexMatcher> matcher(rule.pattern->matcher(text, status));
      if (U_SUCCESS(status)) next = matcher->replaceAll(rule.replacement, status);
    }
    text = std::move(next);
    if (U_FAILURE(status)) {
      throw Error(std::string("Could not redact the log: ") + u_errorName(status) + ".",
                  "Free some memory and send the report again.");
    }
  }
  std::string out;
  out.reserve(logText.size());
  text.toUTF8String(out);
  return out;
}

}  // namespace quendix
