#include <gtest/gtest.h>

#include <string>

#include "platform/updates/VersionCompare.h"
#include "platform/updates/linux/UpdateFeed.h"

namespace quendix {
namespace {

TEST(CompareVersions, ReadsRunsOfDigitsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"2.10", "2.9", 1},    {"2.9", "2.10", -1}, {"2.10", "2.10", 0},     {"2.010", "2.10", 0},
      {"2.10.1", "2.10", 1}, {"10", "9", 1},      {"1.0b2", "1.0b10", -1}, {"", "0", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compareVersions(c.a, c.b), c.order);
  }
}

TEST(UpdateFeed, OffersOnlyTheNewestVersionAboveOurs) {
  const std::string sha(64, 'a');
  const std::string feed =
      std::string(R"({"items":[)") +
      R"({"version":"2.9","url":"https://u/a","length":5,"sha256":")" + sha +
      R"("},{"version":"2.10","displayVersion":"2.10 Autumn","critical":true,)" +
      R"("url":"https://u/b","length":7,"sha256":")" + sha + R"("},)" +
      R"({"version":"2.8","informationOnly":true}]})";
  const auto items = parseUpdateFeed(feed);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].displayVersion, "2.10 Autumn");
  EXPECT_TRUE(items[1].critical);
  EXPECT_EQ(items[0].displayVersion, "2.9") << "the version stands in";

  struct Case {
    const char* current;
    const char* offered;  // empty: nothing
  };
  const Case cases[] = {{"2.8", "2.10"}, {"2.9", "2.10"}, {"2.10", ""}, {"3.0", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    const auto newest = newestUpdateAbove(items, c.current);
    EXPECT_EQ(newest ? newest->version : "", c.offered);
  }
}

TEST(UpdateFeed, RefusesItemsThatCannotBeCheckedOrStored) {
  const std::string sha(64, 'a');
  const std::string feeds[] = {
      "not json",
      R"({"entries":[]})",
      R"({"items":[{"url":"https://u/a","length":5,"sha256":")" + sha + R"("}]})",
      R"({"items":[{"version":"../2.0","url":"https://u/a","length":5,"sha256":")" + sha +
          R"("}]})",
      R"({"items":[{"version":"2.0","length":5,"sha256":")" + sha + R"("}]})",
      R"({"items":[{"version":"2.0","url":"https://u/a","sha256":")" + sha + R"("}]})",
      R"({"items":[{"version":"2.0","url":"https://u/a","length":5,"sha256":"abc"}]})",
  };
  for (const auto& feed : feeds) {
    SCOPED_TRACE(feed);
    try {
      parseUpdateFeed(feed);
      ADD_FAILURE() << "accepted";
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), kUpdateErrorFeed);
      EXPECT_EQ(e.domain(), "com.quendix.updates");
    }
  }
}

}  // namespace
}  // namespace quendix
