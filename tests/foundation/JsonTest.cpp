#include <gtest/gtest.h>

#include "foundation/Error.h"
#include "foundation/Json.h"
#include "support/NestedJson.h"

namespace quendix {
namespace {

using json::Json;
using std::chrono::system_clock;

system_clock::time_point at(std::int64_t secondsSinceEpoch, std::int64_t extraNanos = 0) {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(secondsSinceEpoch) + std::chrono::nanoseconds(extraNanos)));
}

TEST(Json, DumpCompactSortsKeysByByteAndKeepsUtf8) {
  struct Case {
    Json value;
    const char* expected;
  };
  const Case cases[] = {
      {Json::parse(R"({"b":1,"a":2})"), R"({"a":2,"b":1})"},
      // Byte order: upper case before lower case, multi-byte UTF-8 last.
      {Json::parse(R"({"\u00e9":1,"a":2,"B":3,"_":4})"),
       "{\"B\":3,\"_\":4,\"a\":2,\"\xC3\xA9\":1}"},
      {Json::parse(R"({"z":{"y":[1,{"b":null,"a":true}]}})"),
       R"({"z":{"y":[1,{"a":true,"b":null}]}})"},
      {Json("\xF0\x9F\x8E\xA5 caf\xC3\xA9"), "\"\xF0\x9F\x8E\xA5 caf\xC3\xA9\""},
      {Json(1.0), "1.0"},
      {Json(1), "1"},
      {Json("line\nbreak \"quoted\""), R"("line\nbreak \"quoted\"")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::dumpCompact(c.value), c.expected);
}

TEST(Json, DumpCompactRefusesTextThatIsNotUtf8) {
  EXPECT_THROW(json::dumpCompact(Json(std::string("\xC3"))), Error);
}

TEST(Json, ParseThrowsOurErrorOnBadInput) {
  EXPECT_EQ(json::parse(R"({"a":[1,2]})")["a"][1], 2);
  for (const char* bad : {"", "{", "[1,]", "nul", "{\"a\":1}}", "\"\xFF\""}) {
    SCOPED_TRACE(bad);
    try {
      json::parse(bad);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(e.errorDescription().find("not valid JSON"), std::string::npos);
    }
  }
}

TEST(Json, ParseRefusesNestingPastTheLimit) {
  using test::nestedArrays;
  EXPECT_NO_THROW(json::parse(nestedArrays(json::kMaxNestingDepth)));
  EXPECT_NO_THROW(json::parse(R"({"a":)" + nestedArrays(json::kMaxNestingDepth - 1) + "}"));
  // Deep enough to exhaust the stack of any code that walks it recursively.
  const std::string objects = [] {
    std::string text;
    for (int i = 0; i < 50'000; ++i) text += "{\"a\":";
    return text + "1" + std::string(50'000, '}');
  }();
  for (const std::string& deep :
       {test::tooDeepArrays(), R"({"a":)" + nestedArrays(json::kMaxNestingDepth) + "}",
        nestedArrays(50'000), objects}) {
    SCOPED_TRACE(deep.substr(0, 20));
    try {
      json::parse(deep);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(e.errorDescription().find("levels deep"), std::string::npos);
    }
  }
}

TEST(Json, OptionalFieldsAreLeftOutNeverNull) {
  Json object = Json::object();
  json::setOptional(object, "present", std::optional<int>(3));
  json::setOptional(object, "absent", std::optional<int>());
  EXPECT_EQ(json::dumpCompact(object), R"({"present":3})");
  EXPECT_EQ(json::getOptional<int>(object, "present"), 3);
  EXPECT_EQ(json::getOptional<int>(object, "absent"), std::nullopt);
  EXPECT_EQ(json::getOptional<int>(Json::parse(R"({"n":null})"), "n"), std::nullopt);
}

TEST(Json, FormatsISO8601InUtcWithWholeSeconds) {
  struct Case {
    system_clock::time_point time;
    const char* expected;
  };
  const Case cases[] = {
      {at(0), "1970-01-01T00:00:00Z"},
      {at(1714555800), "2024-05-01T09:30:00Z"},
      {at(1714555800, 999'999'999), "2024-05-01T09:30:00Z"},  // cut, not rounded
      {at(1709164800), "2024-02-29T00:00:00Z"},
      {at(-1, 500'000'000), "1969-12-31T23:59:59Z"},  // before 1970 floors too
      {at(4102444799), "2099-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::formatISO8601(c.time), c.expected);
}

TEST(Json, ParsesISO8601WithFractionsAndOffsets) {
  struct Case {
    const char* text;
    std::optional<system_clock::time_point> expected;
  };
  const Case cases[] = {
      {"2024-05-01T09:30:00Z", at(1714555800)},
      {"2024-05-01T09:30:00.250Z", at(1714555800, 250'000'000)},
      {"2024-05-01T09:30:00.1234567891Z", at(1714555800, 123'456'789)},
      {"2024-05-01T11:30:00+02:00", at(1714555800)},
      {"2024-05-01T04:00:00-05:30", at(1714555800)},
      {"2024-02-29T00:00:00Z", at(1709164800)},
      {"1970-01-01T00:00:00Z", at(0)},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T09:60:00Z", std::nullopt},
      {"2024-05-01 09:30:00Z", std::nullopt},
      {"2024-05-01T09:30:00", std::nullopt},
      {"2024-05-01T09:30Z", std::nullopt},
      {"2024-05-01T09:30:00.Z", std::nullopt},
      {"2024-05-01T09:30:00+0200", std::nullopt},
      {"2024-05-01T09:30:00Zjunk", std::nullopt},
      {"24-05-01T09:30:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::parseISO8601(c.text), c.expected);
  }
}

// The clock counts nanoseconds in 64 bits: 1677-09-21T00:12:43.145224192Z to
// 2262-04-11T23:47:16.854775807Z. A stored date outside that span is refused,
// never wrapped round into another century.
TEST(Json, ParsesISO8601OnlyWithinTheClocksRange) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"2262-04-11T23:47:16Z", true},
      {"2262-04-11T23:47:16.854775807Z", true},
      {"2262-04-11T23:47:16.854775808Z", false},
      {"2262-04-11T23:47:17Z", false},
      {"2262-04-12T00:47:16+01:00", true},
      {"2262-04-11T23:47:16-00:01", false},
      {"2263-01-01T00:00:00Z", false},
      {"6573-03-01T10:15:30Z", false},
      {"9999-12-31T23:59:59Z", false},
      {"1677-09-21T00:12:44Z", true},
      {"1677-09-21T00:12:43.145224192Z", true},
      {"1677-09-21T00:12:43.145224191Z", false},
      {"1677-09-21T00:12:43Z", false},
      {"1677-09-20T23:12:44-01:00", true},
      {"0000-01-01T00:00:00Z", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = json::parseISO8601(c.text);
    EXPECT_EQ(parsed.has_value(), c.accepted);
  }
  // Whole-second UTC text comes back as it went in, at both ends of the span.
  for (const char* text : {"2262-04-11T23:47:16Z", "1677-09-21T00:12:44Z", "1900-03-01T00:00:00Z",
                           "2024-05-01T09:30:00Z"}) {
    const auto parsed = json::parseISO8601(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(json::formatISO8601(*parsed), text);
  }
}

TEST(Json, Base64MatchesTheStandardVectors) {
  struct Case {
    std::string bytes;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(json::base64Encode(c.bytes), c.encoded);
    const std::vector<std::uint8_t> asVector(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(json::base64Encode(asVector), c.encoded);
    EXPECT_EQ(json::base64Decode(c.encoded), asVector);
  }
}

TEST(Json, Base64RefusesBadInput) {
  for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zh==", "Zm9=", "Zm9v!A==", "Zm 9",
                          "=Zm9", "Zg==Zg==", "Zm9v\n", "Zm-_"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(json::base64Decode(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace quendix
