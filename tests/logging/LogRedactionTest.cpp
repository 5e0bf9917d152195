// The redaction of a log that leaves the machine, as one table.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RedactionProperty.h"
#include "logging/LogRedaction.h"

namespace quendix {
namespace {

std::string alnum(std::size_t length) {
  static const std::string pool = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out.push_back(pool[(i * 7) % pool.size()]);
  return out;
}

TEST(LogRedactionTest, ReplacesCredentialsAndLeavesTheRest) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::string sha1 = "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";
  const std::string sha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  const std::string jwtHeader = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9";
  const std::vector<Case> cases = {
      // JSON members whose key ends in "token", any case; rule 4 then leaves them.
      {R"({"access_token": "abc", "x": 1})", R"({"access_token": "[REDACTED]", "x": 1})"},
      {R"({"refreshToken":"r1","TOKEN" : "t"})",
       R"({"refreshToken":"[REDACTED]","TOKEN" : "[REDACTED]"})"},
      // Bearer token first, then the header's first word ("Bearer").
      {"Authorization: Bearer abc", "Authorization: [REDACTED] [REDACTED]"},
      {"AUTHORIZATION:Basic dXNlcg==", "AUTHORIZATION:[REDACTED] [REDACTED]"},
      {"sent bearer   xyz.123 now", "sent bearer   [REDACTED] now"},
      // Query, form and log forms of *token: the separator becomes "=".
      {"GET /cb?refresh_token=abc&x=1", "GET /cb?refresh_token=[REDACTED]&x=1"},
      {"id_token: abc def", "id_token=[REDACTED] def"},
      {"mytoken = s3cret\nnext", "mytoken=[REDACTED]\nnext"},
      {"tokenizer=1 tokens=2", "tokenizer=1 tokens=2"},
      // Keys, secrets and passwords, also at the end of a longer word.
      {"password: abc", "password=[REDACTED]"},
      {"api-key=XYZ&y=2 APIKEY:k api_key = v",
       "api-key=[REDACTED]&y=2 APIKEY=[REDACTED] api_key=[REDACTED]"},
      {"client_secret=s3 userpassword=p", "client_secret=[REDACTED] userpassword=[REDACTED]"},
      // Opaque tokens: whole words of 40 to 64 letters and digits.
      {"t=" + alnum(39), "t=" + alnum(39)},
      {"t=" + alnum(40), "t=[REDACTED_TOKEN]"},
      {"t=" + alnum(64), "t=[REDACTED_TOKEN]"},
      {"t=" + alnum(65), "t=" + alnum(65)},
      {"12|" + alnum(40) + " end", "[REDACTED_TOKEN] end"},
      {"sha1 " + sha1 + "\nsha256 " + sha256, "sha1 [REDACTED_TOKEN]\nsha256 [REDACTED_TOKEN]"},
      // JSON Web Tokens; a 40-64 character payload is taken by rule 6 first.
      {"jwt " + jwtHeader + ".eyJzdWIiOiIxIn0.SflKxw_RJSMeKKF2-QT4", "jwt [REDACTED_JWT]"},
      {"jwt " + jwtHeader + "." + alnum(45) + ".c2ln",
       "jwt " + jwtHeader + ".[REDACTED_TOKEN].c2ln"},
      // Forms that once went out in clear.
      {"Using Bearer token: abcdef123456", "Using Bearer token=[REDACTED]"},
      {"Authorization: Bearer token: abc", "Authorization: [REDACTED] token=[REDACTED]"},
      {"Bearer Bearer X", "Bearer Bearer [REDACTED]"},
      {"Authorization: Bearer Bearer X", "Authorization: [REDACTED] Bearer [REDACTED]"},
      {"Authorization: Bearer NNNBearer abcdefgh123",
       "Authorization: [REDACTED] [REDACTED]Bearer [REDACTED]"},
      // A token that ends in "Bearer", or in a key, ends where the next
      // credential's key begins; both values go.
      {"Bearer NNNBearer abcdefgh123", "Bearer [REDACTED]Bearer [REDACTED]"},
      {"sent Bearer xBearer abcdefgh123 ok", "sent Bearer [REDACTED]Bearer [REDACTED] ok"},
      {"token: xtoken: abc", "token=[REDACTED]token=[REDACTED]"},
      {"1token=abc", "1token=[REDACTED]"},
      // Quoted forms.
      {R"("Bearer abc" 'Bearer def')", R"("Bearer [REDACTED]" 'Bearer [REDACTED]')"},
      {R"(Authorization: "Bearer abc")", R"(Authorization: [REDACTED] [REDACTED]")"},
      {R"(access_token="abc def" x=1 refresh_token='ghi' y=2)",
       "access_token=[REDACTED] x=1 refresh_token=[REDACTED] y=2"},
      {R"(client_secret: "s3")", "client_secret=[REDACTED]"},
      // JSON forms: the header as a member, JSON inside a JSON string, a
      // body cut short.
      {R"({"Authorization": "Bearer abc", "x": 1})", R"({"Authorization": "[REDACTED]", "x": 1})"},
      {R"({"authorization":"abc"})", R"({"authorization":"[REDACTED]"})"},
      {R"("{\"access_token\":\"abc\",\"x\":1}")", R"("{\"access_token\":\"[REDACTED]\",\"x\":1}")"},
      {R"({"access_token": "abc)", R"({"access_token=[REDACTED])"},
      // URL forms.
      {"https://h/cb?access_token=abc&x=1#id_token=def",
       "https://h/cb?access_token=[REDACTED]&x=1#id_token=[REDACTED]"},
      {R"({"password": "abc", "client_secret":"s", "access-token" : "t", "apiKey":"k"})",
       R"({"password": "[REDACTED]", "client_secret":"[REDACTED]", "access-token" : "[REDACTED]", "apiKey":"[REDACTED]"})"},
      {R"({"access_token":"ab\"cd","x":1})", R"({"access_token":"[REDACTED]","x":1})"},
      {"GET /cb?authorization=Bearer%20X&y=1", "GET /cb?authorization=Bearer%20[REDACTED]&y=1"},
      {"next=%2Fcb%3Faccess_token%3DX%26y%3D1", "next=%2Fcb%3Faccess_token=[REDACTED]%26y%3D1"},
      {"client_secret%3Ds3%26k%3D2", "client_secret=[REDACTED]%26k%3D2"},
      // Nothing to redact.
      {"\xE2\x84\xB9\xEF\xB8\x8F INFO [A.cpp:f] - uploaded 3 parts\n",
       "\xE2\x84\xB9\xEF\xB8\x8F INFO [A.cpp:f] - uploaded 3 parts\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redactSensitiveLogContent(c.input), c.output) << c.input;
  }
}

// One long value (past where a backtracking engine runs out of stack) must
// not switch a rule off for the rest of the text: every credential form
// after it still goes.
TEST(LogRedactionTest, NoCredentialSurvivesAfterALongValue) {
  struct Case {
    const char* name;
    std::string before;
  };
  const std::string quarter(200 * 1024, 'v');
  const std::string over(1100 * 1024, 'v');
  const Case cases[] = {
      {"double-quoted 200 KiB", "access_token=\"" + quarter + "\"\n"},
      {"single-quoted 200 KiB", "access_token='" + quarter + "'\n"},
      {"JSON member 200 KiB", R"({"access_token": ")" + quarter + "\"}\n"},
      {"escaped JSON member 200 KiB", R"("{\"access_token\":\")" + quarter + "\\\"}\"\n"},
      {"unquoted 1.1 MiB", "access_token=" + over + "\n"},
      {"bearer token 1.1 MiB", "Authorization: Bearer " + over + "\n"},
  };
  std::size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redactSensitiveLogContent(c.before + "refresh_token=qrt_TAILREFRESH98765 "
                                                   R"({"access_token": "qat_TAILJSON4321"})"),
              redactSensitiveLogContent(c.before) +
                  R"(refresh_token=[REDACTED] {"access_token": "[REDACTED]"})");
    // Every other form after each value, every fifth after the longest
    // ones, a different share after each.
    const std::size_t step = c.before.size() > quarter.size() + 64 ? 5 : 2;
    for (std::size_t form = row++ % step; form < test::kCredentialForms.size(); form += step) {
      const auto line = test::plant(form, c.before, "qrt_TAILSECRET98765", " end");
      ASSERT_TRUE(line);
      const auto out = test::leak(*line);
      EXPECT_FALSE(out) << "form " << test::kCredentialForms[form] << " after it leaks";
    }
  }
}

// The fuzz target's property on a fixed series of random lines: every
// credential form, between text made of the pieces that confuse redaction
// (keys, separators, quotes, escapes, encoded blanks, earlier redactions).
TEST(LogRedactionTest, NoPlantedCredentialSurvivesAnySurroundingText) {
  static const std::vector<std::string> pieces = {"Bearer",
                                                  "bearer",
                                                  " ",
                                                  "\t",
                                                  "\n",
                                                  "Authorization",
                                                  ":",
                                                  "=",
                                                  "\"",
                                                  "'",
                                                  "\\",
                                                  "token",
                                                  "Token",
                                                  "_token",
                                                  "password",
                                                  "api-key",
                                                  "client_secret",
                                                  "%20",
                                                  "%3A",
                                                  "%3D",
                                                  "%26",
                                                  "&",
                                                  "+",
                                                  "{",
                                                  "}",
                                                  ",",
                                                  "[REDACTED]",
                                                  "x",
                                                  "N",
                                                  "1",
                                                  "\xC3\xA9",
                                                  "?",
                                                  "#",
                                                  "/",
                                                  "-"};
  static const std::string credentialChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._~+/-";
  std::mt19937 random(53);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  auto text = [&] {
    std::string out;
    for (std::size_t n = pick(7); n > 0; --n) out += pieces[pick(pieces.size())];
    return out;
  };
  std::size_t planted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string credential;
    for (std::size_t n = 6 + pick(30); n > 0; --n)
      credential += credentialChars[pick(credentialChars.size())];
    const auto line = test::plant(pick(test::kCredentialForms.size()), text(), credential, text());
    if (!line) continue;
    ++planted;
    const auto out = test::leak(*line);
    ASSERT_FALSE(out) << "credential " << line->credential << "\n  input:  " << line->input
                      << "\n  output: " << *out;
  }
  EXPECT_GT(planted, 10000u) << "the series hardly plants anything";
}

}  // namespace
}  // namespace quendix
