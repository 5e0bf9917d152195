#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using quendix::test::modeOf;
using quendix::test::ScopedEnv;
using quendix::test::ScopedUmask;
using quendix::test::ScratchFolder;

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct ModeCase {
  mode_t umask;
  mode_t mode;
};

class FilesModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FilesModes, FoldersAndFilesGetExactlyTheAskedModeWhateverTheUmask) {
  const auto [mask, mode] = GetParam();
  ScratchFolder scratch;
  ScopedUmask umask(mask);

  const auto deep = scratch / "a" / "b" / "c";
  files::createDirectories(deep, mode);
  for (const auto& dir : {scratch / "a", scratch / "a" / "b", deep}) {
    SCOPED_TRACE(dir.string());
    EXPECT_EQ(modeOf(dir), mode);
  }

  const auto file = deep / "file";
  files::atomicWrite(file, "one", mode & 0666);
  EXPECT_EQ(modeOf(file), mode & 0666);
  files::atomicWrite(file, "two", 0600);  // replacing gives the new mode too
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(files::readFile(file), "two");
}

INSTANTIATE_TEST_SUITE_P(Umasks, FilesModes,
                         ::testing::Values(ModeCase{0, 0700}, ModeCase{022, 0700},
                                           ModeCase{0277, 0700}, ModeCase{0, 0750},
                                           ModeCase{077, 0755}));

TEST(Files, CreateDirectoriesSetsTheModeOfAnExistingFolder) {
  ScratchFolder scratch;
  const auto dir = scratch / "existing";
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0777);
  files::createDirectories(dir, 0700);
  EXPECT_EQ(modeOf(dir), 0700u);
  files::createDirectories(dir, 0700);  // again: no error
}

TEST(Files, CreateDirectoriesExplainsAFileInTheWay) {
  ScratchFolder scratch;
  files::atomicWrite(scratch / "blocker", "x");
  try {
    files::createDirectories(scratch / "blocker" / "inner");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.errorDescription().find("blocker"), std::string::npos);
    ASSERT_TRUE(e.recoverySuggestion());
    EXPECT_NE(e.recoverySuggestion()->find("Move or rename"), std::string::npos);
  }
}

TEST(Files, AtomicWriteFailureKeepsTheOldContentAndRemovesTheTemporaryFile) {
  ScratchFolder scratch;
  const auto file = scratch / "state.json";
  files::atomicWrite(file, "old");

  std::filesystem::path seenTemp;
  files::testing::setBeforeRenameHook([&](const std::filesystem::path& temp) {
    seenTemp = temp;
    EXPECT_EQ(temp.parent_path(), scratch.path());  // beside the target: same file system
    EXPECT_EQ(files::readFile(temp), "new");
    EXPECT_EQ(modeOf(temp), 0600u);
    throw Error("simulated failure");
  });
  EXPECT_THROW(files::atomicWrite(file, "new"), Error);
  files::testing::setBeforeRenameHook(nullptr);

  EXPECT_FALSE(seenTemp.empty());
  EXPECT_EQ(files::readFile(file), "old");
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{"state.json"});
}

TEST(Files, AtomicWriteWritesLargeAndEmptyContent) {
  ScratchFolder scratch;
  const std::string large(3 * 1024 * 1024 + 7, 'q');
  files::atomicWrite(scratch / "large", large);
  EXPECT_EQ(files::readFile(scratch / "large"), large);
  files::atomicWrite(scratch / "large", "");
  EXPECT_EQ(files::readFile(scratch / "large"), "");
}

// What the program reads at start may be anything a user or another program
// left there; a read never waits on it nor runs without end.
TEST(Files, ReadRefusesAtOnceWhatIsNotASmallRegularFile) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    int code;
  };
  const Case cases[] = {
      {"FIFO without a writer", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       EINVAL},
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, EISDIR},
      {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       EINVAL},
      {"file over the bound", [](const auto& p) { files::atomicWrite(p, std::string(65, 'x')); },
       EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const auto path = scratch / "settings.json";
    c.make(path);
    try {
      (void)files::readFile(path, 64);
      ADD_FAILURE() << "read";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.code(), c.code) << e.errorDescription();
      EXPECT_NE(e.errorDescription().find("settings.json"), std::string::npos);
    }
  }
  ScratchFolder scratch;
  files::atomicWrite(scratch / "exact", std::string(64, 'x'));
  EXPECT_EQ(files::readFile(scratch / "exact", 64), std::string(64, 'x'));
}

TEST(Files, ErrorsNameThePathAndSuggestAFix) {
  ScratchFolder scratch;
  const auto missing = scratch / "no-such-folder" / "file";
  for (auto action : {+[](const std::filesystem::path& p) { files::atomicWrite(p, "x"); },
                      +[](const std::filesystem::path& p) { (void)files::readFile(p); }}) {
    try {
      action(missing);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(e.errorDescription().find(missing.filename().string()), std::string::npos)
          << e.errorDescription();
      EXPECT_TRUE(e.recoverySuggestion());
    }
  }
}

TEST(Files, XdgFoldersComeFromTheEnvironmentOnEveryCall) {
  ScratchFolder scratch;
  ScopedEnv home("HOME", scratch.path().string());
  struct Case {
    const char* variable;
    std::filesystem::path (*base)();
    std::filesystem::path (*app)();
    const char* fallback;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", files::dataHome, files::appDataDir, ".local/share"},
      {"XDG_CONFIG_HOME", files::configHome, files::appConfigDir, ".config"},
      {"XDG_CACHE_HOME", files::cacheHome, files::appCacheDir, ".cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    {
      ScopedEnv set(c.variable, "/custom/place");
      EXPECT_EQ(c.base(), "/custom/place");
      EXPECT_EQ(c.app(), "/custom/place/com.quendix.recorder");
    }
    {
      ScopedEnv relative(c.variable, "relative/place");  // ignored, as the XDG rules say
      EXPECT_EQ(c.base(), scratch / c.fallback);
    }
    {
      ScopedEnv unset(c.variable, std::nullopt);
      EXPECT_EQ(c.base(), scratch / c.fallback);
      EXPECT_FALSE(std::filesystem::exists(c.app()));  // not created
    }
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
  EXPECT_EQ(files::appRuntimeDir(), "/run/user/4242/com.quendix.recorder");
}

TEST(Files, RuntimeFolderFallsBackToAPrivateFolderOfOurOwn) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const auto dir = files::runtimeDir();
  EXPECT_EQ(dir, "/tmp/quendix-runtime-" + std::to_string(::getuid()));
  EXPECT_EQ(modeOf(dir), 0700u);
}

}  // namespace
}  // namespace quendix
