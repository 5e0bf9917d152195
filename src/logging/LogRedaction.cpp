#include "logging/LogRedaction.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "foundation/Error.h"

namespace quendix {

namespace {

struct RedactionRule {
  std::string pattern;
  const char* replacement;
};

std::array<RedactionRule, 9> redactionRules() {
  // What separates a key from its value in header, query, log and
  // URL-encoded forms.
  const std::string kSeparator = R"re((?:[:=]|%3A|%3D))re";
  // Where another credential begins. A value stops there instead of taking
  // that credential's key into "[REDACTED]": a later rule, or a later match of
  // the same rule, then finds the key and takes the value behind it, as in
  // "Bearer NNNBearer abc" or "token: xtoken: abc". A key may end in a quote,
  // escaped or not, as in JSON. Only the end of a key's word is matched
  // ("token" of "access_token"): what comes before it stays as it is anyway,
  // and a search that starts with fixed words stays fast on long logs.
  const std::string kKeyAhead =
      R"re((?:Bearer(?:\s|%20|\+)|Authorization\\?["']?\s*(?::|%3A)|(?:token|api[_-]?key|client_secret|password)\\?["']?\s*)re" +
      kSeparator + ")";
  // An unquoted value: up to a blank, a quote, a backslash, "&" or "%26" (a
  // token holds none of them), or the next key.
  const std::string kValue = R"re((?:(?!)re" + kKeyAhead + R"re()(?!%26)[^\s&"'\\])+)re";
  // A quoted value, quotes included; its inside may hold blanks, but not
  // another key, escaped or not, which would show that this quote closes an
  // earlier one.
  const std::string kQuoted = R"re((?:"(?:(?!\\?)re" + kKeyAhead +
                              R"re()(?:[^"\\]|\\.))*"|'(?:(?!)re" + kKeyAhead +
                              R"re()[^'\n])*'))re";
  // A value an earlier rule has already replaced, quoted as in JSON or not,
  // is left as it is.
  const std::string kNotDone = R"re((?!\\?["']?\[REDACTED))re";
  const std::string kJsonKey = R"re((?:token|api[_-]?key|client_secret|password|authorization))re";
  // Inside a JSON string only a JSON member's key stops it: a header value
  // such as "Bearer abc" goes as a whole.
  const std::string kJsonKeyAhead = R"re((?!\\?)re" + kJsonKey + R"re(\\?"\s*:))re";

  // In ICU syntax, case-blind; "$1" is the first group. The order matters:
  // JSON members go first, as a whole string; the bearer rule takes the token
  // before the Authorization rules take the word "Bearer" itself; and the
  // token rule may take a JWT's middle segment before the last rule looks for
  // whole JWTs.
  return std::array<RedactionRule, 9>{{
      {R"re((?i)()re" + kJsonKey + R"re("\s*:\s*)"(?:)re" + kJsonKeyAhead +
           R"re((?:[^"\\]|\\.))*")re",
       R"re($1"[REDACTED]")re"},
      // The same inside a JSON string that holds JSON: quotes escaped.
      {R"re((?i)()re" + kJsonKey + R"re(\\"\s*:\s*)\\"(?:)re" + kJsonKeyAhead +
           R"re((?:[^"\\]|\\[^"]))*\\")re",
       R"re($1\\"[REDACTED]\\")re"},
      {R"re((?i)((?:Bearer(?:\s+|%20|\+))++)(?:)re" + kQuoted + "|" + kValue + ")", "$1[REDACTED]"},
      {R"re((?i)(Authorization\\?["']?\s*(?::|%3A)\s*))re" + kNotDone +
           R"re(["']?(?:Bearer(?=\s|%20|\+)|(?:(?!)re" + kKeyAhead + R"re()\S)+))re",
       "$1[REDACTED]"},
      // The rule above takes only the scheme word, or what comes before the
      // next key; a "Basic" or "Token" credential after it would otherwise
      // leave the machine in clear.
      {R"re((?i)(Authorization\\?["']?\s*(?::|%3A)\s*\[REDACTED\](?:[ \t]+\[REDACTED\])*+[ \t]+))re" +
           kNotDone + R"re((?:)re" + kQuoted + "|" + kValue + ")",
       "$1[REDACTED]"},
      {R"re((?i)(token)\\?["']?\s*)re" + kSeparator + R"re(\s*)re" + kNotDone + R"re((?:)re" +
           kQuoted + "|[\"']?" + kValue + ")",
       "$1=[REDACTED]"},
      {R"re((?i)(api[_-]?key|client_secret|password)\\?["']?\s*)re" + kSeparator + R"re(\s*)re" +
           kNotDone + R"re((?:)re" + kQuoted + "|[\"']?" + kValue + ")",
       "$1=[REDACTED]"},
      {R"re(\b(?:\d+\|)?[A-Za-z0-9]{40,64}\b)re", "[REDACTED_TOKEN]"},
      {R"re(eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+)re", "[REDACTED_JWT]"},
  }};
}

struct CompiledRule {
  std::unique_ptr<icu::RegexPattern> pattern;
  icu::UnicodeString replacement;
};

// Compiled once; a RegexPattern is safe to share between threads, only its
// matchers are not.
const std::array<CompiledRule, 9>& compiledRules() {
  static const auto rules = [] {
    const auto kRules = redactionRules();
    std::array<CompiledRule, kRules.size()> compiled;
    for (std::size_t i = 0; i < kRules.size(); ++i) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError where{};
      compiled[i].pattern.reset(icu::RegexPattern::compile(
          icu::UnicodeString::fromUTF8(kRules[i].pattern), 0, where, status));
      if (U_FAILURE(status)) {
        throw Error("The log redaction pattern " + kRules[i].pattern +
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
