#include <gtest/gtest.h>

#include <string>

#include "foundation/Clock.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "shell/RecentRecordingsStore.h"
#include "support/NestedJson.h"

namespace quendix {
namespace {

using namespace std::chrono;
using json::Json;

// 1 January 2001 00:00:00 UTC.
const system_clock::time_point kReference = sys_days{year{2001} / January / 1};

class RecentRecordingsStoreTest : public ::testing::Test {
 protected:
  Json stored() const {
    const auto data = defaults->dataForKey(RecentRecordingsStore::kKey);
    return data ? json::parse(std::string(data->begin(), data->end())) : Json();
  }
  void storeText(const std::string& text) {
    defaults->set(RecentRecordingsStore::kKey, Data(text.begin(), text.end()));
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> result;
    for (const auto& item : store.items()) result.push_back(item.id);
    return result;
  }

  VirtualClock clock{VirtualClock::TimePoint{} + hours(1), kReference + minutes(1)};
  ScopedClock scopedClock{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  NotificationCenter notifications;
  int posts = 0;
  Subscription observer = notifications.observe(RecentRecordingsStore::kChangedNotification,
                                                [this](const Notification&) { ++posts; });
  RecentRecordingsStore store{*defaults, notifications};
};

TEST_F(RecentRecordingsStoreTest, KeepsTheLastFiveNewestFirstAndMovesARepeatToTheFront) {
  for (int i = 1; i <= 6; ++i) {
    store.add("r" + std::to_string(i), "Take " + std::to_string(i), i,
              "https://x/" + std::to_string(i));
    clock.advance(seconds(1));
  }
  EXPECT_EQ(ids(), (std::vector<std::string>{"r6", "r5", "r4", "r3", "r2"}));
  EXPECT_EQ(posts, 6);

  store.add("r3", "Renamed", std::nullopt, "https://x/3b");
  const auto items = store.items();
  EXPECT_EQ(ids(), (std::vector<std::string>{"r3", "r6", "r5", "r4", "r2"}));
  EXPECT_EQ(items[0], (RecentRecordingsStore::Item{"r3", "Renamed", std::nullopt, "https://x/3b",
                                                   clock.wallNow()}));
}

TEST_F(RecentRecordingsStoreTest, StoredFormCountsSecondsFrom2001AndLeavesOutAnUnknownDuration) {
  store.add("a", "First", std::nullopt, "https://x/a");
  const Json element = stored().at(0);
  EXPECT_DOUBLE_EQ(element.at("uploadedAt").get<double>(), 60.0);
  EXPECT_FALSE(element.contains("durationSeconds"));
  EXPECT_EQ(element.at("id"), "a");
  EXPECT_EQ(element.at("title"), "First");
  EXPECT_EQ(element.at("url"), "https://x/a");
  EXPECT_EQ(store.items().at(0).durationSeconds, std::nullopt);
  EXPECT_EQ(store.items().at(0).uploadedAt, kReference + minutes(1));

  // A fraction of a second reads back.
  storeText(
      R"([{"id":"b","title":"T","url":"u","uploadedAt":-0.5,"durationSeconds":7,"extra":1}])");
  EXPECT_EQ(store.items().at(0).uploadedAt, kReference - milliseconds(500));
  EXPECT_EQ(store.items().at(0).durationSeconds, 7);
}

TEST_F(RecentRecordingsStoreTest, OneUnreadableElementEmptiesTheList) {
  const std::string good = R"({"id":"a","title":"T","url":"u","uploadedAt":1})";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"an element without url", "[" + good + R"(,{"id":"b","title":"T","uploadedAt":1}])"},
      {"a date that is text", R"([{"id":"a","title":"T","url":"u","uploadedAt":"2001-01-01"}])"},
      {"a date beyond the clock", R"([{"id":"a","title":"T","url":"u","uploadedAt":1e300}])"},
      {"a fractional duration",
       R"([{"id":"a","title":"T","url":"u","uploadedAt":1,"durationSeconds":1.5}])"},
      {"not a list", good},
      {"not JSON", "[{"},
      {"an unknown key nested past the depth limit",
       R"([{"id":"a","title":"T","url":"u","uploadedAt":1,"extra":)" + test::tooDeepArrays() +
           "}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeText(c.text);
    EXPECT_TRUE(store.items().empty());
  }
  // The next add starts a fresh list.
  store.add("n", "New", 3, "https://x/n");
  EXPECT_EQ(ids(), (std::vector<std::string>{"n"}));
}

TEST_F(RecentRecordingsStoreTest, SavingAnEmptyListStoresAnEmptyArrayAndPosts) {
  store.add("a", "T", 1, "u");
  posts = 0;
  store.save({});
  EXPECT_EQ(stored(), Json::array());
  EXPECT_EQ(posts, 1);
}

TEST_F(RecentRecordingsStoreTest, AListThatCannotBeEncodedLeavesTheStoredOne) {
  store.add("a", "T", 1, "u");
  posts = 0;
  store.add("b", "bad \xC3", 1, "u");  // a title cut inside a UTF-8 sequence
  EXPECT_EQ(ids(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(posts, 0);
}

}  // namespace
}  // namespace quendix
