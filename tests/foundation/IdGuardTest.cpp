#include <gtest/gtest.h>

#include "foundation/IdGuard.h"

namespace quendix {
namespace {

TEST(IdGuard, AcceptsOnlyShortIdsOfTheSafeCharacters) {
  struct Case {
    std::string id;
    bool safe;
  };
  const Case cases[] = {
      {"", false},
      {".", false},
      {"..", false},
      {"/", false},
      {"a/b", false},
      {"../etc", false},
      {"a\\b", false},
      {"..a", true},  // no separator, so it cannot leave the folder
      {"a..b", true},
      {".hidden", true},
      {"~user", false},
      {std::string("a\0b", 3), false},
      {"a b", false},
      {" a", false},
      {"a\tb", false},
      {"caf\xC3\xA9", false},
      {"%2e%2e", false},
      {"a:b", false},
      {std::string(128, 'x'), true},
      {std::string(129, 'x'), false},
      {"3f2504e0-4f89-11d3-9a0c-0305e82c3301", true},
      {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", true},
      {"1234567890", true},
      {"rec_2024-05-01.v2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.id));
    EXPECT_EQ(isSafeId(c.id), c.safe);
    if (c.safe) {
      EXPECT_EQ(requireSafeId(c.id), c.id);
    } else {
      EXPECT_THROW(requireSafeId(c.id), UnsafeIdError);
    }
  }
}

TEST(IdGuard, ErrorNamesWhatWasRefusedAndQuotesOnlyAPrintablePrefix) {
  const std::string hostile = std::string("bad\n\x01id/") + std::string(200, 'z');
  try {
    requireSafeId(hostile, "recording id");
    FAIL() << "no error";
  } catch (const UnsafeIdError& e) {
    const std::string text = e.errorDescription();
    EXPECT_NE(text.find("recording id"), std::string::npos);
    EXPECT_NE(text.find("bad??id/"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_LT(text.size(), 100u);
    EXPECT_TRUE(e.recoverySuggestion());
  }
  try {
    requireSafeId("");
    FAIL() << "no error";
  } catch (const UnsafeIdError& e) {
    EXPECT_EQ(e.errorDescription(), "The id is empty.");
  }
}

TEST(IdGuard, PercentEncodingKeepsAValueOneSegment) {
  struct Case {
    std::string segment;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b", "a%2Fb"},
      {"hello world", "hello%20world"},
      {"100%", "100%25"},
      {"a?b#c", "a%3Fb%23c"},
      {":@!$&'()*+,;=", "%3A%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {std::string("a\0b", 3), "a%00b"},
      {"\xFF", "%FF"},
      // Whole-dot segments would be collapsed by URL clients.
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"..a", "..a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.segment));
    EXPECT_EQ(percentEncodePathSegment(c.segment), c.encoded);
  }
}

}  // namespace
}  // namespace quendix
