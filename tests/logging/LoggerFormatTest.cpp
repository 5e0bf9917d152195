// The exact bytes of console lines, metric messages and file records.

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <vector>

#include "logging/Logger.h"
#include "logging/LoggerFixture.h"
#include "logging/ScopedLogger.h"

namespace quendix {
namespace {

using test::LoggerFixture;

class LoggerFormatTest : public LoggerFixture {};

using Entry = void (*)(std::string_view, const std::source_location&);
using ComponentEntry = void (Logger::Component::*)(std::string_view,
                                                   const std::source_location&) const;

constexpr Logger::Component kUploadLog{"UPLOAD"};

// The entry points are called from here, so the lines name these functions.
void startSession(Entry entry) {
  entry("hello", std::source_location::current());
}

void sendPart(ComponentEntry entry) {
  (kUploadLog.*entry)("Part 3 sent", std::source_location::current());
}

// Each level through the static entry point and through a component's
// logger, which puts its tag before the message and changes nothing else.
TEST_F(LoggerFormatTest, EachLevelWritesItsSignAndWordToConsoleAndFile) {
  struct Case {
    Entry entry;
    ComponentEntry componentEntry;
    std::string level;  // spelled in bytes: the selectors U+FE0F are EF B8 8F
  };
  const std::vector<Case> cases = {
      {&Logger::info, &Logger::Component::info, "\xE2\x84\xB9\xEF\xB8\x8F INFO"},
      {&Logger::warning, &Logger::Component::warning, "\xE2\x9A\xA0\xEF\xB8\x8F WARNING"},
      {&Logger::error, &Logger::Component::error, "\xE2\x9D\x8C ERROR"},
      {&Logger::success, &Logger::Component::success, "\xE2\x9C\x85 SUCCESS"},
      {&Logger::debug, &Logger::Component::debug, "\xF0\x9F\x94\x8D DEBUG"},
  };
  Logger& log = newLogger();
  ScopedLogger scoped(log);
  std::string expectedConsole;
  std::string expectedFile;
  for (const Case& c : cases) {
    startSession(c.entry);
    sendPart(c.componentEntry);
    for (const std::string& line :
         {c.level + " [LoggerFormatTest.cpp:startSession] - hello",
          c.level + " [LoggerFormatTest.cpp:sendPart] - [UPLOAD] Part 3 sent"}) {
      expectedConsole += line + "\n";
      expectedFile += std::string("[") + kStartStamp + "] " + line + "\n";
    }
  }
  EXPECT_EQ(consoleText(), expectedConsole);
  EXPECT_EQ(logText(), expectedFile);
}

void finishUpload() {
  kUploadLog.warning("Part 4 retried");
}

// Called without a location, it takes the caller's, as the static entry points do.
TEST_F(LoggerFormatTest, ComponentLineNamesTheFunctionThatCalledIt) {
  Logger& log = newLogger();
  ScopedLogger scoped(log);
  finishUpload();
  EXPECT_EQ(consoleText(),
            "\xE2\x9A\xA0\xEF\xB8\x8F WARNING [LoggerFormatTest.cpp:finishUpload] - [UPLOAD] "
            "Part 4 retried\n");
}

TEST_F(LoggerFormatTest, MetricMessageHasThreeDecimalsAndSortedTags) {
  struct Case {
    std::string name;
    double value;
    Logger::Tags tags;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"x", 2.5, {}, "METRIC x=2.500"},
      {"recording.discarded_too_short", 1, {}, "METRIC recording.discarded_too_short=1.000"},
      {"m", 1234.56789, {}, "METRIC m=1234.568"},
      {"m", -0.25, {}, "METRIC m=-0.250"},
      {"recording.state.transition",
       1,
       {{"to", "recording"}, {"from", "countdown"}},
       "METRIC recording.state.transition=1.000 tags={from=countdown,to=recording}"},
      {"x", 0, {{"b", "2"}, {"a", "1"}}, "METRIC x=0.000 tags={a=1,b=2}"},
      // Whole "key=value" texts are sorted, and '.' sorts before '='.
      {"x", 0, {{"a", "2"}, {"a.b", "1"}}, "METRIC x=0.000 tags={a.b=1,a=2}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Logger::metricMessage(c.name, c.value, c.tags), c.expected) << c.expected;
  }
}

void reportTransition() {
  Logger::metric("recording.state.transition", 1, {{"to", "recording"}, {"from", "countdown"}});
}

TEST_F(LoggerFormatTest, MetricLineCarriesMetricLevelAndCallSite) {
  Logger& log = newLogger();
  ScopedLogger scoped(log);
  reportTransition();
  EXPECT_EQ(consoleText(),
            "\xF0\x9F\x93\x8A METRIC [LoggerFormatTest.cpp:reportTransition] - METRIC "
            "recording.state.transition=1.000 tags={from=countdown,to=recording}\n");
}

TEST_F(LoggerFormatTest, ExplicitFileIdentifierKeepsOnlyItsLastPiece) {
  struct Case {
    std::string file;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"/home/dev/src/Services/Recording/RecordingManager.cpp", "RecordingManager.cpp"},
      {"Recorder/ScreenCaptureRecorder.cpp", "ScreenCaptureRecorder.cpp"},
      {"Plain.cpp", "Plain.cpp"},
      {"a//b/", "b"},
      {"", "UnknownClass"},
      {"///", "UnknownClass"},
  };
  Logger& log = newLogger();
  std::string expected;
  for (const Case& c : cases) {
    log.log("m", Logger::kDebugLevel, c.file, "run()");
    expected += "\xF0\x9F\x94\x8D DEBUG [" + c.shown + ":run()] - m\n";
  }
  EXPECT_EQ(consoleText(), expected);
}

TEST_F(LoggerFormatTest, MultiLineMessageIsStampedOnItsFirstLineOnly) {
  Logger& log = newLogger();
  log.log("first\nsecond\nthird", Logger::kInfoLevel, "A.cpp", "f");
  EXPECT_EQ(logText(), std::string("[") + kStartStamp +
                           "] \xE2\x84\xB9\xEF\xB8\x8F INFO [A.cpp:f] - first\nsecond\nthird\n");
}

TEST_F(LoggerFormatTest, StampIsWholeSecondsOfTheClock) {
  Logger& log = newLogger();
  clock.advance(std::chrono::milliseconds(1999));  // 22:13:21.999
  log.log("m", Logger::kInfoLevel, "A.cpp", "f");
  EXPECT_EQ(logText(), "[14/Nov/2023 - 22:13:21] \xE2\x84\xB9\xEF\xB8\x8F INFO [A.cpp:f] - m\n");
}

// The stamp follows the locale's month abbreviation and the time zone, and
// the excerpt reads back what the writer wrote in the same locale.
TEST_F(LoggerFormatTest, StampUsesLocaleMonthAndTimeZoneBothWays) {
  struct Case {
    std::string locale;
    std::string zone;
    std::string stamp;
  };
  const std::vector<Case> cases = {
      {"en_US", "UTC", "14/Nov/2023 - 22:13:20"},
      {"en_US", "Asia/Kolkata", "15/Nov/2023 - 03:43:20"},
      {"de_DE", "Europe/Berlin", "14/Nov./2023 - 23:13:20"},
      {"fr_FR", "America/New_York", "14/nov./2023 - 17:13:20"},
      {"ja_JP", "Asia/Tokyo", "15/11\xE6\x9C\x88/2023 - 07:13:20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + " " + c.zone);
    const std::filesystem::path dataFolder = scratch / (c.locale + "-" + c.stamp.substr(0, 2));
    Logger::Environment env = environment();
    env.dataFolder = [dataFolder] { return std::optional(dataFolder); };
    env.localeId = c.locale;
    env.timeZoneId = c.zone;
    Logger local(env);
    local.log("m", Logger::kInfoLevel, "A.cpp", "f");
    local.flush();
    const std::string line = "[" + c.stamp + "] \xE2\x84\xB9\xEF\xB8\x8F INFO [A.cpp:f] - m";
    EXPECT_EQ(files::readFile(*local.expectedLogFileURL()), line + "\n");
    const auto start = clock.wallNow();
    EXPECT_EQ(local.recentLogExcerpt(start, 10), line);
    EXPECT_EQ(local.recentLogExcerpt(start + std::chrono::seconds(1), 10), std::nullopt);
  }
}

}  // namespace
}  // namespace quendix
