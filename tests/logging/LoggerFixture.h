#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "logging/Logger.h"
#include "support/ScratchFolder.h"

namespace quendix::test {

// A logger on a scratch data folder, with a console that the test reads, a
// virtual clock at 2023-11-14 22:13:20 UTC and stamps in en_US and UTC, so
// every byte it writes is known in advance.
class LoggerFixture : public ::testing::Test {
 protected:
  static constexpr std::chrono::seconds kStart{1'700'000'000};
  static constexpr const char* kStartStamp = "14/Nov/2023 - 22:13:20";

  Logger::Environment environment() {
    Logger::Environment env;
    env.dataFolder = [path = scratch.path()] { return std::optional(path); };
    env.console = &console;
    env.clock = &clock;
    env.localeId = "en_US";
    env.timeZoneId = "UTC";
    return env;
  }

  // A logger as a fresh process would have it: its first write runs the check.
  Logger& newLogger() {
    logger.reset();
    logger = std::make_unique<Logger>(environment());
    return *logger;
  }

  std::filesystem::path logFolder() const {
    return scratch.path() / "com.quendix.recorder" / "dev";
  }
  std::filesystem::path logPath() const { return logFolder() / "app.log"; }

  std::string logText() {
    if (logger) logger->flush();
    return files::readFile(logPath());
  }

  // Console text so far; call once the logger is idle (after flush).
  std::string consoleText() {
    if (logger) logger->flush();
    return console.str();
  }

  void writeLogFile(const std::string& content) {
    files::createDirectories(logFolder(), 0700);
    files::atomicWrite(logPath(), content, 0600);
  }

  // Problems of the sink are console-only: none of their texts may reach the file.
  void expectNoSinkProblemsInFile() {
    const std::string text = logText();
    for (const char* marker : {"Log file reset", "LOG FILE TRIMMED", "Failed to write log file",
                               "Failed to create log", "Failed to read log file"}) {
      EXPECT_EQ(text.find(marker), std::string::npos) << marker;
    }
  }

  ScratchFolder scratch;
  std::ostringstream console;
  VirtualClock clock{VirtualClock::TimePoint{} + std::chrono::hours(1),
                     VirtualClock::WallTime{kStart}};
  std::unique_ptr<Logger> logger;
};

}  // namespace quendix::test
