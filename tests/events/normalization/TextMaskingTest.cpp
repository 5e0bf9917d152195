// The masking of typed text: which characters may be masked, how many are,
// and how typing runs of the raw list are masked together.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "events/normalization/EventBuilders.h"
#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/TextCharacters.h"

namespace quendix {
namespace {

using namespace quendix::test;
using Service = EventNormalizationService;

std::size_t countStars(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '*'));
}

// Character positions at which `masked` differs from `original` (both split
// into characters).
std::vector<std::string> changedCharacters(const std::string& original, const std::string& masked) {
  const auto a = TextCharacters::split(original);
  const auto b = TextCharacters::split(masked);
  EXPECT_EQ(a.size(), b.size()) << "masking must keep the length in characters";
  std::vector<std::string> out;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const std::string before = original.substr(a[i].offset, a[i].length);
    const std::string after = masked.substr(b[i].offset, b[i].length);
    if (before != after) {
      EXPECT_EQ(after, "*");
      out.push_back(before);
    }
  }
  return out;
}

TEST(TextCharacters, SplitsIntoUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::size_t characters;
  } cases[] = {
      {"", 0},
      {"hello", 5},
      {"a\r\nb", 3},                             // CR LF is one character
      {"e\xCC\x81t\xC3\xA9", 3},                 // e + combining acute, t, precomposed é
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 2},  // thumbs up with skin tone, "!"
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},   // a flag: two regional indicators
      {"\xFF"
       "a",
       2},  // a bad byte is a character of its own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextCharacters::split(c.text).size(), c.characters) << c.text;
  }
}

TEST(TextMasking, MasksAQuarterOfTheMaskableCharactersRoundedUp) {
  struct Case {
    std::string text;
    std::size_t masked;
  } cases[] = {
      {"hello", 2},      // 5 maskable
      {"abcdefgh", 2},   // 8
      {"abcdefghi", 3},  // 9
      {"a", 1},         {"abcd", 1},
      {"a b", 1},                                  // the space is never masked
      {"[Return]", 0},                             // a key description alone has nothing maskable
      {"[CMD+c]xy", 1},                            // only the letters after the brackets count
      {" \t\n", 0},     {"\xC3\xA9t\xC3\xA9", 1},  // "été": 3 maskable characters
  };
  std::mt19937_64 seeds(7);
  for (const auto& c : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      ScriptedRandom random({seeds(), seeds(), seeds(), seeds(), seeds()});
      const std::string masked = Service::maskText(c.text, random);
      const auto changed = changedCharacters(c.text, masked);
      ASSERT_EQ(changed.size(), c.masked) << c.text << " -> " << masked;
      for (const auto& ch : changed) {
        EXPECT_FALSE(TextCharacters::isWhitespace(ch)) << c.text;
        EXPECT_NE(ch, "[");
        EXPECT_NE(ch, "]");
      }
    }
  }
}

TEST(TextMasking, NeverMasksInsideBracketsOrWhiteSpace) {
  // With the shuffle left in place the first k maskable characters are
  // masked: "x" and "y" are the first two outside brackets and spaces.
  ScriptedRandom identity;
  EXPECT_EQ(Service::maskText("[Shift+a] x [Return] y z w v", identity),
            "[Shift+a] * [Return] * z w v");
  // An unclosed bracket keeps the rest of the text unmaskable.
  EXPECT_EQ(Service::maskText("ab[cd", identity), "*b[cd");
  // A stray closing bracket just turns a flag off that was not on.
  EXPECT_EQ(Service::maskText("]ab", identity), "]*b");
  EXPECT_EQ(Service::maskText("", identity), "");
}

TEST(TextMasking, ChoosesEveryMaskableCharacterSomeTime) {
  // The choice is spread over all candidates, not stuck on some of them.
  std::set<std::string> seen;
  SystemMaskingRandom random;
  for (int trial = 0; trial < 200; ++trial) {
    const std::string masked = Service::maskText("abcdefgh", random);
    for (const auto& ch : changedCharacters("abcdefgh", masked)) seen.insert(ch);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(MaskTypedText, MasksEachTypingRunAsAWhole) {
  struct Case {
    const char* name;
    Events events;
    std::size_t expectedStars;
  };
  const Case cases[] = {
      {"five presses of one letter: two masked",
       {key("h", 0), key("e", 100), key("l", 200), key("l", 300), key("o", 400)},
       2},
      {"a pause and a cursor sample do not split the run: ceil(4/4)",
       {key("h", 0), key("e", 100), pauseStart(150), act("pause_end", 160), sample(170),
        key("l", 200), key("l", 300)},
       1},
      {"a click makes two runs: ceil(5/4) + ceil(1/4)",
       {key("h", 0), key("e", 100), key("l", 200), key("l", 220), key("o", 240),
        act("left_click", 250), key("s", 300)},
       3},
      {"a word-less record with a negative time closes the run",
       {key("a", 0), bare(-1), key("b", 100)},
       2},
      {"key descriptions are kept; letters after them count",
       {key("[CMD+c]", 0), key("[Return]", 100), key("a", 200)},
       1},
  };
  SystemMaskingRandom random;
  for (const auto& c : cases) {
    const Events masked = Service::maskTypedText(c.events, random);
    ASSERT_EQ(masked.size(), c.events.size()) << c.name;
    std::size_t stars = 0;
    for (std::size_t i = 0; i < masked.size(); ++i) {
      EXPECT_EQ(masked[i].t, c.events[i].t) << c.name << ": records keep their places";
      EXPECT_EQ(masked[i].e, c.events[i].e) << c.name;
      if (auto text = textOf(masked[i])) {
        stars += countStars(*text);
        EXPECT_EQ(TextCharacters::split(*text).size(),
                  TextCharacters::split(*textOf(c.events[i])).size());
      }
    }
    EXPECT_EQ(stars, c.expectedStars) << c.name;
  }
}

TEST(MaskTypedText, BracketFlagStartsAfreshForEachKeyPress) {
  // "[" alone opens brackets only within its own press: the next press's
  // letter is still maskable.
  ScriptedRandom identity;
  const Events masked = Service::maskTypedText({key("[", 0), key("a", 100)}, identity);
  EXPECT_EQ(textOf(masked[0]), "[");
  EXPECT_EQ(textOf(masked[1]), "*");
}

TEST(MaskTypedText, LeavesEverythingElseOfTheRecordAlone) {
  TrackedEventData press = key("ab", 10);
  press.c->appName = "Editor";
  press.u = 3;
  press.words = std::vector<std::string>{"w"};
  TrackedEventData withoutText = act("text_input", 20);
  ScriptedRandom identity;
  const Events masked = Service::maskTypedText({press, withoutText}, identity);
  TrackedEventData expected = press;
  expected.c->typedText = "*b";
  EXPECT_EQ(masked[0], expected);
  EXPECT_EQ(masked[1], withoutText);
  EXPECT_TRUE(Service::maskTypedText({}, identity).empty());
}

}  // namespace
}  // namespace quendix
