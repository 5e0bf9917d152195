// The recent-lines excerpt that a failure report attaches.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "logging/Logger.h"
#include "logging/LoggerFixture.h"

namespace quendix {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::LoggerFixture;

class LoggerExcerptTest : public LoggerFixture {
 protected:
  VirtualClock::WallTime at(seconds offset, milliseconds extra = milliseconds(0)) const {
    return VirtualClock::WallTime{kStart} + offset + extra;
  }
};

// Stamps around the clock's start (22:13:20): ten seconds before, the same
// second, one second after; continuation lines and an unparsable stamp.
const std::string kLog =
    "[14/Nov/2023 - 22:13:10] old line\n"
    "continuation of old\n"
    "[garbage] unparsable stamp\n"
    "\n"
    "[14/Nov/2023 - 22:13:20] same second\r\n"
    "[14/Nov/2023 - 22:13:21] newer\xE2\x80\xA8"
    "second continuation\n"
    "[14/Nov/2023 - 22:13:10 trailing] not a whole stamp\n";

TEST_F(LoggerExcerptTest, KeepsUnstampedLinesAndDropsStampsBeforeTheCutOff) {
  struct Case {
    std::string name;
    VirtualClock::WallTime since;
    std::size_t maxLines;
    std::optional<std::string> excerpt;
  };
  const std::vector<Case> cases = {
      // Stamps carry whole seconds: 22:13:20 is earlier than 22:13:20.5.
      {"cut-off within a second", at(seconds(0), milliseconds(500)), 100,
       "continuation of old\n[garbage] unparsable stamp\n[14/Nov/2023 - 22:13:21] newer\n"
       "second continuation\n[14/Nov/2023 - 22:13:10 trailing] not a whole stamp"},
      {"cut-off on the second", at(seconds(0)), 100,
       "continuation of old\n[garbage] unparsable stamp\n[14/Nov/2023 - 22:13:20] same second\n"
       "[14/Nov/2023 - 22:13:21] newer\nsecond continuation\n"
       "[14/Nov/2023 - 22:13:10 trailing] not a whole stamp"},
      {"everything", at(seconds(-3600)), 100,
       "[14/Nov/2023 - 22:13:10] old line\ncontinuation of old\n[garbage] unparsable stamp\n"
       "[14/Nov/2023 - 22:13:20] same second\n[14/Nov/2023 - 22:13:21] newer\n"
       "second continuation\n[14/Nov/2023 - 22:13:10 trailing] not a whole stamp"},
      {"last lines only", at(seconds(0), milliseconds(500)), 2,
       "second continuation\n[14/Nov/2023 - 22:13:10 trailing] not a whole stamp"},
      {"maxLines 0 with lines left is empty, not nothing", at(seconds(0)), 0, ""},
  };
  writeLogFile(kLog);
  newLogger();
  for (const Case& c : cases) {
    EXPECT_EQ(logger->recentLogExcerpt(c.since, c.maxLines), c.excerpt) << c.name;
  }
}

TEST_F(LoggerExcerptTest, GivesNothingWhenNoLineIsLeft) {
  struct Case {
    std::string name;
    std::optional<std::string> content;  // no file when absent
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt},
      {"empty file", ""},
      {"only empty lines", "\n\r\n\n"},
      {"only old stamped lines", "[14/Nov/2023 - 22:13:10] a\n[14/Nov/2023 - 22:13:19] b\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(logPath());
    if (c.content) writeLogFile(*c.content);
    newLogger();
    EXPECT_EQ(logger->recentLogExcerpt(at(seconds(0)), 0), std::nullopt) << c.name;
    EXPECT_EQ(logger->recentLogExcerpt(at(seconds(0)), 100), std::nullopt) << c.name;
  }
}

TEST_F(LoggerExcerptTest, ReadsWhatTheLoggerWrote) {
  newLogger();
  logger->log("before", Logger::kInfoLevel, "A.cpp", "f");
  logger->flush();  // stamped when written, not when logged
  clock.advance(seconds(5));
  logger->log("after\nwith detail", Logger::kErrorLevel, "A.cpp", "f");
  logger->flush();
  EXPECT_EQ(logger->recentLogExcerpt(at(seconds(3)), 100),
            "[14/Nov/2023 - 22:13:25] \xE2\x9D\x8C ERROR [A.cpp:f] - after\nwith detail");
}

TEST_F(LoggerExcerptTest, InvalidUtf8IsReadAsReplacementCharacters) {
  writeLogFile("[14/Nov/2023 - 22:13:30] bad \xFF\xC3 bytes\n");
  newLogger();
  EXPECT_EQ(logger->recentLogExcerpt(at(seconds(0)), 10),
            "[14/Nov/2023 - 22:13:30] bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
}

TEST_F(LoggerExcerptTest, UnreadableLogReportsToConsoleOnlyAndGivesNothing) {
  std::filesystem::create_directories(logPath());
  newLogger();
  EXPECT_EQ(logger->recentLogExcerpt(at(seconds(0)), 10), std::nullopt);
  EXPECT_NE(
      consoleText().find("\xE2\x9A\xA0\xEF\xB8\x8F Failed to read log file for failure report: "),
      std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(logPath())) << "the excerpt must not touch the file";
}

}  // namespace
}  // namespace quendix
