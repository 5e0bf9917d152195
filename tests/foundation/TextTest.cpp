#include <gtest/gtest.h>

#include <string>

#include "foundation/Text.h"

namespace quendix {
namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string repaired;
};

TEST(Text, JudgesAndRepairsUtf8ByMaximalSubpart) {
  const std::string kFFFD = "\xEF\xBF\xBD";
  const Utf8Case cases[] = {
      {.bytes = "", .valid = true, .repaired = ""},
      {.bytes = "plain ascii", .valid = true, .repaired = "plain ascii"},
      {.bytes = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5",
       .valid = true,
       .repaired = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5"},
      {.bytes = std::string("a\0b", 3), .valid = true, .repaired = std::string("a\0b", 3)},
      {.bytes = "a\xFF"
                "b",
       .valid = false,
       .repaired = "a" + kFFFD + "b"},
      // Overlong forms of "/" and of U+0000.
      {.bytes = "\xC0\xAF", .valid = false, .repaired = kFFFD + kFFFD},
      {.bytes = "\xE0\x80\x80", .valid = false, .repaired = kFFFD + kFFFD + kFFFD},
      // A surrogate, and a code point past U+10FFFF.
      {.bytes = "\xED\xA0\x80", .valid = false, .repaired = kFFFD + kFFFD + kFFFD},
      {.bytes = "\xF4\x90\x80\x80", .valid = false, .repaired = kFFFD + kFFFD + kFFFD + kFFFD},
      // A cut-off sequence is one replacement, whether at the end or not.
      {.bytes = "x\xE2\x82", .valid = false, .repaired = "x" + kFFFD},
      {.bytes = "\xF0\x9F\x8E"
                "y",
       .valid = false,
       .repaired = kFFFD + "y"},
      {.bytes = "\x80", .valid = false, .repaired = kFFFD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(repairedUtf8(c.bytes), c.repaired) << testing::PrintToString(c.bytes);
  }
}

TEST(Text, CaseHelpersTouchOnlyAsciiLetters) {
  EXPECT_EQ(asciiLowercased("Content-TYPE 42 \xC3\x89"), "content-type 42 \xC3\x89");
  EXPECT_EQ(asciiUppercased("Bearer x-1 \xC3\xA9"), "BEARER X-1 \xC3\xA9");
  EXPECT_TRUE(equalsIgnoringAsciiCase("Authorization", "aUTHORIZATION"));
  EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(equalsIgnoringAsciiCase("off", "of"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));
}

}  // namespace
}  // namespace quendix
