#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/UserDefaults.h"
#include "support/NestedJson.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using Type = DefaultsValue::Type;
using quendix::test::modeOf;
using quendix::test::ScratchFolder;

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class UserDefaultsFile : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  std::filesystem::path file = scratch / "settings" / "defaults.json";
};

struct StoredCase {
  const char* key;
  DefaultsValue value;
  Type type;
};

std::vector<StoredCase> everyType() {
  const Data bytes{0x00, 0xFF, 0x10, 0x00};
  return {
      {"bool.true", true, Type::boolean},
      {"bool.false", false, Type::boolean},
      {"int.zero", 0, Type::integer},
      {"int.negative", -42, Type::integer},
      {"int.max", std::numeric_limits<std::int64_t>::max(), Type::integer},
      {"int.min", std::numeric_limits<std::int64_t>::min(), Type::integer},
      {"real.whole", 1.0, Type::real},
      {"real.zero", 0.0, Type::real},
      {"real.negativeZero", -0.0, Type::real},
      {"real.tenth", 0.1, Type::real},
      {"real.huge", 1e300, Type::real},
      {"real.tiny", std::numeric_limits<double>::denorm_min(), Type::real},
      {"real.inf", std::numeric_limits<double>::infinity(), Type::real},
      {"real.minusInf", -std::numeric_limits<double>::infinity(), Type::real},
      {"text.empty", "", Type::string},
      {"text.unicode", "Aufnahme \xC3\xA9 \xF0\x9F\x8E\xA5", Type::string},
      {"text.looksLikeNumber", "1.0", Type::string},
      {"text.looksLikeBase64", "AP8QAA==", Type::string},
      {"data.empty", Data{}, Type::data},
      {"data.bytes", bytes, Type::data},
      {"array.mixed", DefaultsValue::Array{1, 1.0, "1", true, bytes, DefaultsValue::Array{}},
       Type::array},
      {"dict.nested",
       DefaultsValue::Dictionary{{"inner", DefaultsValue::Dictionary{{"x", 2.5}}},
                                 {"list", DefaultsValue::Array{"a", 3}}},
       Type::dictionary},
      // Dictionaries shaped like the file's own tags stay dictionaries.
      {"dict.likeDataTag", DefaultsValue::Dictionary{{"$data", "AAEC"}}, Type::dictionary},
      {"dict.likeRealTag", DefaultsValue::Dictionary{{"$real", "nan"}}, Type::dictionary},
      {"dict.likeDictTag",
       DefaultsValue::Dictionary{{"$dict", DefaultsValue::Dictionary{{"$data", 1}}}},
       Type::dictionary},
      {"dict.empty", DefaultsValue::Dictionary{}, Type::dictionary},
      {"", "the empty key", Type::string},
  };
}

TEST_F(UserDefaultsFile, KeepsEveryTypeExactlyAcrossAReload) {
  const auto cases = everyType();
  {
    auto defaults = UserDefaults::persistent(file);
    for (const auto& c : cases) defaults->set(c.key, c.value);
    defaults->set("real.nan", std::numeric_limits<double>::quiet_NaN());
  }
  auto reloaded = UserDefaults::persistent(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto value = reloaded->object(c.key);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type(), c.type);
    EXPECT_TRUE(*value == c.value);
  }
  EXPECT_TRUE(std::signbit(reloaded->doubleForKey("real.negativeZero")));
  EXPECT_TRUE(std::isnan(reloaded->doubleForKey("real.nan")));
  EXPECT_EQ(reloaded->object("real.nan")->type(), Type::real);
}

TEST_F(UserDefaultsFile, WritesSortedCompactJsonWithRealsAndDataTagged) {
  auto defaults = UserDefaults::persistent(file);
  defaults->set("s", "x");
  defaults->set("r", 1.0);
  defaults->set("i", 1);
  defaults->set("d", Data{0x00, 0x01});
  defaults->set("b", true);
  EXPECT_EQ(files::readFile(file), R"({"b":true,"d":{"$data":"AAE="},"i":1,"r":1.0,"s":"x"})");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
}

TEST_F(UserDefaultsFile, InterruptedWriteLeavesThePreviousFileReadable) {
  {
    auto defaults = UserDefaults::persistent(file);
    defaults->set("volume", 0.5);
    defaults->set("name", "before");

    // The write fails after the new content is on disk beside the file but
    // before it replaces the file.
    files::testing::setBeforeRenameHook([](const std::filesystem::path& temp) {
      EXPECT_TRUE(std::filesystem::exists(temp));
      throw Error("simulated crash before rename");
    });
    std::vector<std::string> failures;
    auto sub =
        defaults->saveFailed.connect([&](const std::string& why) { failures.push_back(why); });
    defaults->set("name", "after");
    files::testing::setBeforeRenameHook(nullptr);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("simulated crash before rename"), std::string::npos);
    // The change stays in memory for this run.
    EXPECT_EQ(defaults->stringForKey("name"), "after");
  }
  EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"defaults.json"});

  // A process killed at the same point leaves its temporary file behind.
  files::atomicWrite(file.parent_path() / ".defaults.json.Ab12Cd", R"({"name":"half)");

  auto reloaded = UserDefaults::persistent(file);
  EXPECT_EQ(reloaded->stringForKey("name"), "before");
  EXPECT_EQ(reloaded->doubleForKey("volume"), 0.5);
}

TEST_F(UserDefaultsFile, UnreadableFileIsSetAsideAndNeverOverwritten) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"not json", "{\"name\": \"trunc"},
      {"nested past the depth limit", R"({"a":)" + test::tooDeepArrays() + "}"},
      {"not an object", "[1,2]"},
      {"null value", R"({"a":null})"},
      {"bad data tag", R"({"a":{"$data":"***"}})"},
      {"bad real tag", R"({"a":{"$real":"big"}})"},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const auto path = folder / "defaults.json";
    files::atomicWrite(path, c.content);
    auto defaults = UserDefaults::persistent(path);
    EXPECT_FALSE(defaults->object("a"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(files::readFile(folder / "defaults.json.corrupt"), c.content);

    // A second bad file does not replace the first one set aside.
    defaults->set("a", 1);
    files::atomicWrite(path, "garbage");
    auto again = UserDefaults::persistent(path);
    EXPECT_EQ(files::readFile(folder / "defaults.json.corrupt"), c.content);
    EXPECT_EQ(files::readFile(folder / "defaults.json.corrupt.1"), "garbage");
  }
}

// Loading at start neither hangs on a FIFO nor reads a device without end:
// whatever is not a regular file is set aside like a corrupt one, and the
// settings start afresh and are saved as a file.
TEST_F(UserDefaultsFile, SettingsPathThatIsNoRegularFileIsSetAside) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const auto path = folder / "defaults.json";
    c.make(path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    auto defaults = UserDefaults::persistent(path);
    struct stat aside {};
    ASSERT_EQ(::lstat((folder / "defaults.json.corrupt").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_ino, before.st_ino);
    defaults->set("a", 1);
    EXPECT_EQ(UserDefaults::persistent(path)->integerForKey("a"), 1);
  }
}

TEST_F(UserDefaultsFile, HandWrittenNumbersKeepTheirKind) {
  files::createDirectories(file.parent_path());
  files::atomicWrite(file, R"({"i":3,"n":-3,"r":3.5,"e":1e3,"big":18446744073709551615})");
  auto defaults = UserDefaults::persistent(file);
  EXPECT_EQ(defaults->object("i")->type(), Type::integer);
  EXPECT_EQ(defaults->object("n")->type(), Type::integer);
  EXPECT_EQ(defaults->object("r")->type(), Type::real);
  EXPECT_EQ(defaults->object("e")->type(), Type::real);
  EXPECT_EQ(defaults->object("big")->type(), Type::real);
}

TEST_F(UserDefaultsFile, RegisteredDefaultsAreNotWrittenToTheFile) {
  {
    auto defaults = UserDefaults::persistent(file);
    defaults->registerDefaults({{"registered", 5}});
    defaults->set("stored", 6);
  }
  auto reloaded = UserDefaults::persistent(file);
  EXPECT_FALSE(reloaded->object("registered"));
  EXPECT_EQ(reloaded->integerForKey("stored"), 6);
}

TEST_F(UserDefaultsFile, RefusesTextThatIsNotUtf8BeforeChangingAnything) {
  auto defaults = UserDefaults::persistent(file);
  defaults->set("name", "kept");
  int notices = 0;
  Subscription s = defaults->changed.connect([&](const std::string&) { ++notices; });
  EXPECT_THROW(defaults->set("name", std::string("\xFF\xFE")), Error);
  EXPECT_EQ(defaults->stringForKey("name"), "kept");
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(UserDefaults::persistent(file)->stringForKey("name"), "kept");
}

TEST_F(UserDefaultsFile, ConcurrentWritersAllReachTheFile) {
  auto defaults = UserDefaults::persistent(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        defaults->set("k" + std::to_string(t), i);
        (void)defaults->integerForKey("k" + std::to_string((t + 1) % 4));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto reloaded = UserDefaults::persistent(file);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reloaded->integerForKey("k" + std::to_string(t)), 19);
}

TEST(UserDefaults, StoredValueWinsOverRegisteredDefaultAndRemoveBringsItBack) {
  auto defaults = UserDefaults::inMemory();
  defaults->registerDefaults({{"fps", 30}, {"name", "Screen"}});
  EXPECT_EQ(defaults->integerForKey("fps"), 30);

  defaults->set("fps", 60);
  EXPECT_EQ(defaults->integerForKey("fps"), 60);
  defaults->registerDefaults({{"fps", 24}});  // a later registration does not hide it
  EXPECT_EQ(defaults->integerForKey("fps"), 60);

  defaults->removeObject("fps");
  EXPECT_EQ(defaults->integerForKey("fps"), 24);
  defaults->removeObject("name");  // nothing stored: the default stays
  EXPECT_EQ(defaults->stringForKey("name"), "Screen");

  defaults->set("unregistered", true);
  defaults->removeObject("unregistered");
  EXPECT_FALSE(defaults->object("unregistered"));
}

TEST(UserDefaults, TypedReadsTellTheStoredTypeAndFallBack) {
  auto defaults = UserDefaults::inMemory();
  defaults->set("int", 3);
  defaults->set("real", 2.75);
  defaults->set("text", "3");
  defaults->set("data", Data{1, 2});
  defaults->set("on", true);

  EXPECT_EQ(defaults->object("int")->type(), Type::integer);
  EXPECT_EQ(defaults->object("real")->type(), Type::real);
  // Integers and reals convert into each other; nothing else does.
  EXPECT_EQ(defaults->doubleForKey("int"), 3.0);
  EXPECT_EQ(defaults->integerForKey("real"), 2);
  EXPECT_EQ(defaults->integerForKey("text"), 0);
  EXPECT_FALSE(defaults->stringForKey("data"));
  EXPECT_FALSE(defaults->dataForKey("text"));
  EXPECT_FALSE(defaults->arrayForKey("int"));
  EXPECT_FALSE(defaults->dictionaryForKey("int"));
  EXPECT_TRUE(defaults->boolForKey("on"));
  EXPECT_TRUE(defaults->boolForKey("int"));

  EXPECT_FALSE(defaults->object("missing"));
  EXPECT_FALSE(defaults->boolForKey("missing"));
  EXPECT_EQ(defaults->integerForKey("missing"), 0);
  EXPECT_EQ(defaults->doubleForKey("missing"), 0.0);
  EXPECT_FALSE(defaults->stringForKey("missing"));
  EXPECT_FALSE(defaults->dataForKey("missing"));
}

TEST(UserDefaults, ChangeNoticeFollowsEverySetAndRemoveWithTheNewValueVisible) {
  auto defaults = UserDefaults::inMemory();
  std::vector<std::string> seen;
  Subscription s = defaults->changed.connect([&](const std::string& key) {
    auto value = defaults->object(key);
    seen.push_back(key + "=" + (value ? std::to_string(*value->asInteger()) : "none"));
  });
  defaults->set("a", 1);
  defaults->set("a", 1);
  defaults->set("b", 2);
  defaults->removeObject("a");
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "a=1", "b=2", "a=none"}));
}

TEST(DefaultsValue, EqualityComparesTypeAndContentDeeply) {
  EXPECT_FALSE(DefaultsValue(1) == DefaultsValue(1.0));
  EXPECT_FALSE(DefaultsValue(true) == DefaultsValue(1));
  EXPECT_FALSE(DefaultsValue("ab") == DefaultsValue(Data{'a', 'b'}));
  EXPECT_TRUE(DefaultsValue(DefaultsValue::Array{1, "x"}) ==
              DefaultsValue(DefaultsValue::Array{1, "x"}));
  EXPECT_FALSE(DefaultsValue(DefaultsValue::Array{1}) == DefaultsValue(DefaultsValue::Array{1.0}));
  EXPECT_FALSE(DefaultsValue(DefaultsValue::Dictionary{{"k", 1}}) ==
               DefaultsValue(DefaultsValue::Dictionary{{"k", 2}}));
}

TEST(UserDefaults, TheProgramsSettingsLiveInAPrivateConfigFolder) {
  ScratchFolder scratch;
  quendix::test::ScopedEnv config("XDG_CONFIG_HOME", scratch.path().string());
  UserDefaults::persistent(UserDefaults::programFile())->set("program.check", "yes");
  const auto expected = scratch / "com.quendix.recorder" / "defaults.json";
  ASSERT_TRUE(std::filesystem::exists(expected));
  EXPECT_EQ(UserDefaults::persistent(expected)->stringForKey("program.check"), "yes");
  EXPECT_EQ(modeOf(expected.parent_path()), 0700u);
}

}  // namespace
}  // namespace quendix
