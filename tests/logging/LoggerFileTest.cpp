// The log file: where it lives, its permissions, the check that runs at the
// first write and every 200 writes, trimming, resets, and that problems of
// the file itself reach the console only.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/Files.h"
#include "logging/Logger.h"
#include "logging/LoggerFixture.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using test::LoggerFixture;
using test::modeOf;

constexpr const char* kInfo = "\xE2\x84\xB9\xEF\xB8\x8F INFO";

class LoggerFileTest : public LoggerFixture {
 protected:
  void logLine(const std::string& message) {
    logger->log(message, Logger::kInfoLevel, "LoggerFileTest.cpp", "logLine");
  }
  std::string record(const std::string& message) const {
    return std::string("[") + kStartStamp + "] " + kInfo + " [LoggerFileTest.cpp:logLine] - " +
           message + "\n";
  }
  static std::string numberedLine(int n, std::size_t length) {
    std::string line = "line-" + std::to_string(n) + " ";
    line.resize(length, 'x');
    return line;
  }
  // `count` lines of `length` bytes each, plus a line feed.
  static std::string numberedLines(int count, std::size_t length) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * (length + 1));
    for (int n = 0; n < count; ++n) text += numberedLine(n, length) + "\n";
    return text;
  }
};

TEST_F(LoggerFileTest, LivesUnderDataFolderWithPrivatePermissionsWhateverTheUmask) {
  test::ScopedUmask open(0);
  newLogger();
  logLine("first");
  EXPECT_EQ(logText(), record("first"));
  EXPECT_EQ(modeOf(logFolder()), 0700u);
  EXPECT_EQ(modeOf(logPath()), 0600u);
  EXPECT_EQ(logger->expectedLogFileURL(), logPath());
}

TEST_F(LoggerFileTest, DefaultLocationFollowsXdgDataHome) {
  test::ScopedEnv dataHome("XDG_DATA_HOME", scratch.path().string());
  const Logger defaults;
  EXPECT_EQ(defaults.expectedLogFileURL(), logPath());
  EXPECT_EQ(defaults.logFileURL(), logPath());
  EXPECT_TRUE(std::filesystem::is_directory(logFolder()));
}

TEST_F(LoggerFileTest, FirstWriteTightensPermissionsOfExistingFolderAndFile) {
  writeLogFile("old\n");
  ::chmod(logFolder().c_str(), 0755);
  ::chmod(logPath().c_str(), 0644);
  newLogger();
  logLine("new");
  EXPECT_EQ(logText(), "old\n" + record("new"));
  EXPECT_EQ(modeOf(logFolder()), 0700u);
  EXPECT_EQ(modeOf(logPath()), 0600u);
}

// A file of exactly the threshold stays; one byte more is trimmed, and the
// check runs before the first line of the process is written.
TEST_F(LoggerFileTest, FirstWriteTrimsOnlyAFileOverFiveMebibytes) {
  struct Case {
    int extraBytes;
    bool trimmed;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.extraBytes);
    // 5120 lines of 1024 bytes with their line feeds: exactly 5,242,880.
    std::string content = numberedLines(5120, 1023);
    content.insert(content.size() - 1, std::string(static_cast<std::size_t>(c.extraBytes), 'y'));
    ASSERT_EQ(content.size(), 5'242'880u + static_cast<std::size_t>(c.extraBytes));
    writeLogFile(content);
    console.str("");
    newLogger();
    logLine("after");
    const std::string text = logText();
    if (!c.trimmed) {
      EXPECT_EQ(text, content + record("after"));
      EXPECT_EQ(consoleText().find("LOG FILE TRIMMED"), std::string::npos);
    } else {
      // The newest line costs 1025, the others 1024: 3070 more fit in 3 MiB.
      std::string kept = content.substr(content.size() - 1025 - 3070 * 1024);
      EXPECT_EQ(kept.substr(0, 10), "line-2049 ");
      EXPECT_EQ(text, kept + record("after"));
      EXPECT_NE(consoleText().find("\xF0\x9F\x93\xA6 LOG FILE TRIMMED: Reduced from 5.00MB to "
                                   "3.00MB, kept 3071 recent entries\n"),
                std::string::npos);
    }
    expectNoSinkProblemsInFile();
  }
}

TEST_F(LoggerFileTest, TrimKeepsNewestLinesWithinThreeMebibytes) {
  struct Case {
    std::string name;
    std::string content;
    std::string kept;  // file content after the trim, before the new record
    std::string message;
  };
  // 6000 lines costing 1024 each: exactly 3072 of them fill the budget.
  const std::string even = numberedLines(6000, 1023);
  // A newest line bigger than the whole budget is dropped; older ones stay.
  const std::string hugeNewest = numberedLines(100, 99) + std::string(5'300'000, 'h') + "\n";
  // Nothing fits: every line is longer than 3 MiB.
  const std::string nothingFits =
      std::string(3'145'728, 'a') + "\n" + std::string(3'145'728, 'b') + "\n";
  // Empty lines and the other line breaks (CR LF, U+2028) are not kept as such.
  std::string mixedBreaks = numberedLines(6000, 1023);
  mixedBreaks += "tail-a\r\ntail-b\xE2\x80\xA8tail-c\n\n\n";
  const std::vector<Case> cases = {
      {"exact budget", even, even.substr(even.size() - 3072u * 1024u),
       "Reduced from 5.86MB to 3.00MB, kept 3072 recent entries"},
      {"huge newest line", hugeNewest, numberedLines(100, 99),
       "Reduced from 5.06MB to 0.01MB, kept 100 recent entries"},
      {"nothing fits", nothingFits, "", "Reduced from 6.00MB to 0.00MB, kept 0 recent entries"},
      {"mixed breaks", mixedBreaks,
       even.substr(even.size() - 3071u * 1024u) + "tail-a\ntail-b\ntail-c\n",
       "Reduced from 5.86MB to 3.00MB, kept 3074 recent entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeLogFile(c.content);
    console.str("");
    newLogger();
    logLine("next");
    EXPECT_EQ(logText(), c.kept + record("next"));
    EXPECT_NE(consoleText().find("\xF0\x9F\x93\xA6 LOG FILE TRIMMED: " + c.message + "\n"),
              std::string::npos)
        << console.str();
    EXPECT_EQ(modeOf(logPath()), 0600u);
    expectNoSinkProblemsInFile();
  }
}

// The check comes back before every 200th write: writes 2 to 200 of a
// logger do not look at the file's size, write 201 does.
TEST_F(LoggerFileTest, CheckRunsAgainAfterTwoHundredWrites) {
  newLogger();
  logLine("first");
  logger->flush();
  {
    const std::string grown = numberedLines(5200, 1023);
    std::FILE* file = std::fopen(logPath().c_str(), "a");
    ASSERT_NE(file, nullptr);
    std::fwrite(grown.data(), 1, grown.size(), file);
    std::fclose(file);
  }
  for (int n = 2; n <= 200; ++n) logLine("n" + std::to_string(n));
  logger->flush();
  EXPECT_GT(std::filesystem::file_size(logPath()), Logger::kTrimThresholdBytes);
  EXPECT_EQ(console.str().find("LOG FILE TRIMMED"), std::string::npos);

  logLine("n201");
  logger->flush();
  EXPECT_LE(std::filesystem::file_size(logPath()), Logger::kTrimKeepBytes + 200);
  EXPECT_NE(console.str().find("LOG FILE TRIMMED"), std::string::npos);
  const std::string text = logText();
  EXPECT_EQ(text.substr(text.size() - record("n201").size()), record("n201"));
}

TEST_F(LoggerFileTest, FolderAtLogPathIsMovedAsideAndReplaced) {
  std::filesystem::create_directories(logPath());
  files::atomicWrite(logPath() / "inside.txt", "kept");
  newLogger();
  logLine("fresh");
  logger->flush();
  const auto backup = logFolder() / "app.log.corrupt-1700000000.bak";
  EXPECT_EQ(files::readFile(backup / "inside.txt"), "kept");
  EXPECT_EQ(logText(), record("fresh"));
  EXPECT_EQ(modeOf(logPath()), 0600u);
  EXPECT_NE(consoleText().find("\xE2\x9A\xA0\xEF\xB8\x8F Log file reset (path was a directory). "
                               "Previous file backed up to app.log.corrupt-1700000000.bak\n"),
            std::string::npos);
  expectNoSinkProblemsInFile();
}

// A FIFO at the log path cannot be opened for writing without a reader, so
// the write fails and the logger resets ("write failed"). Two such resets in
// the same second: the second cannot take the backup name, the first backup
// survives, and the log is still replaced by a fresh file.
TEST_F(LoggerFileTest, SecondResetInTheSameSecondKeepsFirstBackup) {
  const auto backup = logFolder() / "app.log.corrupt-1700000000.bak";
  const auto inodeOf = [](const std::filesystem::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  files::createDirectories(logFolder(), 0700);
  ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0);
  const auto firstFifo = inodeOf(logPath());
  newLogger();
  logLine("one");
  EXPECT_EQ(logText(), record("one"));
  EXPECT_EQ(inodeOf(backup), firstFifo);

  std::filesystem::remove(logPath());
  ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0);
  console.str("");
  newLogger();  // a second process in the same second
  logLine("two");
  EXPECT_EQ(logText(), record("two"));
  EXPECT_TRUE(std::filesystem::is_regular_file(logPath()));
  EXPECT_EQ(inodeOf(backup), firstFifo);
  const std::string out = consoleText();
  EXPECT_NE(out.find("\xE2\x9A\xA0\xEF\xB8\x8F Failed to write log file: "), std::string::npos);
  EXPECT_NE(out.find("\xE2\x9A\xA0\xEF\xB8\x8F Log file reset (write failed). Previous file "
                     "backed up to app.log.corrupt-1700000000.bak\n"),
            std::string::npos);
  expectNoSinkProblemsInFile();
}

// A folder that stays at the log path because its backup name is taken is
// never deleted; the log comes back on the first write of the next second.
TEST_F(LoggerFileTest, FolderThatCannotBeMovedIsKeptAndRetriedNextSecond) {
  std::filesystem::create_directories(logFolder() / "app.log.corrupt-1700000000.bak");
  std::filesystem::create_directories(logPath());
  files::atomicWrite(logPath() / "inside.txt", "precious");
  newLogger();
  logLine("lost to the console");
  logger->flush();
  EXPECT_EQ(files::readFile(logPath() / "inside.txt"), "precious");

  clock.advance(std::chrono::seconds(1));
  logLine("back");
  logger->flush();
  EXPECT_EQ(files::readFile(logFolder() / "app.log.corrupt-1700000001.bak" / "inside.txt"),
            "precious");
  EXPECT_EQ(logText(), "[14/Nov/2023 - 22:13:21] " + std::string(kInfo) +
                           " [LoggerFileTest.cpp:logLine] - back\n");
}

TEST_F(LoggerFileTest, FolderThatCannotBeCreatedLeavesLinesOnConsoleAndIsRetried) {
  const auto blocker = scratch / "blocker";
  files::atomicWrite(blocker, "a file where a folder should be");
  Logger::Environment env = environment();
  env.dataFolder = [blocker] { return std::optional(blocker); };
  logger = std::make_unique<Logger>(env);
  for (const char* message : {"a", "b"}) logLine(message);
  const std::string out = consoleText();
  const std::string failure = "\xE2\x9A\xA0\xEF\xB8\x8F Failed to create log directory: ";
  std::size_t failures = 0;
  for (auto at = out.find(failure); at != std::string::npos; at = out.find(failure, at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 2u) << out;
  EXPECT_NE(out.find(std::string(kInfo) + " [LoggerFileTest.cpp:logLine] - a\n"),
            std::string::npos);
  EXPECT_NE(out.find(std::string(kInfo) + " [LoggerFileTest.cpp:logLine] - b\n"),
            std::string::npos);
  EXPECT_NE(out.find("in the way"), std::string::npos) << "the reason should say what is wrong";

  std::filesystem::remove(blocker);
  logLine("c");
  logger->flush();
  EXPECT_EQ(files::readFile(blocker / "com.quendix.recorder" / "dev" / "app.log"), record("c"));
}

TEST_F(LoggerFileTest, NoDataFolderMeansConsoleOnly) {
  Logger::Environment env = environment();
  env.dataFolder = [] { return std::optional<std::filesystem::path>(); };
  logger = std::make_unique<Logger>(env);
  logLine("only here");
  EXPECT_EQ(consoleText(), std::string(kInfo) + " [LoggerFileTest.cpp:logLine] - only here\n");
  EXPECT_EQ(logger->logFileURL(), std::nullopt);
  EXPECT_EQ(logger->recentLogExcerpt({}, 10), std::nullopt);
}

}  // namespace
}  // namespace quendix
