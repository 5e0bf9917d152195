#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Files.h"
#include "logging/LogFile.h"

namespace quendix {

// The program's one diagnostic channel.
//
// Every part of the program logs through the static entry points, from any
// thread; the file and function of the line are taken from the call site:
//
//   Logger::info("Session started");
//   Logger::metric("recording.state.transition", 1, {{"from", "countdown"},
//                                                     {"to", "recording"}});
//
// Each call builds one line "<level> [<file>:<function>] - <message>", writes
// it to standard output on the caller's thread, and hands it to the file
// queue "com.quendix.logger.file", which appends "[<stamp>] <line>\n" to
// $XDG_DATA_HOME/com.quendix.recorder/dev/app.log (folder 0700, file 0600).
// A log call never waits for the disk: the file work is queued, and records
// reach the file in the order the calls were made (per thread, and overall
// in the order the queue received them). No level is filtered out.
//
// The file is checked (exists, is a file, 0600, not over 5 MiB) at the first
// write of the logger and then every 200 writes; a file over 5 MiB is cut to
// its newest lines within 3 MiB; a folder at the log path or a failed write
// moves whatever is there aside to "app.log.corrupt-<seconds>.bak" and starts
// a fresh file. Problems of the log file itself are written to standard
// output only, never through the logger, so the sink cannot recurse.
//
// Nothing here throws. Lines are written unredacted; a log that leaves the
// machine goes through `redactSensitiveLogContent` first.
//
// One process-wide logger, `Logger::shared()`, created on first use and never
// released. Tests build their own with an injected `Environment` and install
// it with `ScopedLogger`, so the static entry points reach it.
class Logger {
 public:
  using Tags = std::map<std::string, std::string>;

  // Level texts. The information and warning signs carry the emoji
  // presentation selector U+FE0F.
  static constexpr std::string_view kInfoLevel = "\u2139\uFE0F INFO";
  static constexpr std::string_view kWarningLevel = "\u26A0\uFE0F WARNING";
  static constexpr std::string_view kErrorLevel = "\u274C ERROR";
  static constexpr std::string_view kSuccessLevel = "\u2705 SUCCESS";
  static constexpr std::string_view kDebugLevel = "\U0001F50D DEBUG";
  static constexpr std::string_view kMetricLevel = "\U0001F4CA METRIC";

  static constexpr std::string_view kLogFileName = "app.log";
  static constexpr std::string_view kLogFolderName = "dev";
  static constexpr std::string_view kFileQueueLabel = "com.quendix.logger.file";

  // How the file is kept bounded; see `LogFile`.
  static constexpr std::int64_t kCheckInterval = LogFile::kCheckInterval;
  static constexpr std::uintmax_t kTrimThresholdBytes = LogFile::kTrimThresholdBytes;
  static constexpr std::uintmax_t kTrimKeepBytes = LogFile::kTrimKeepBytes;

  // Where the logger finds its folder, clock and console. The defaults are
  // the program's; tests replace them.
  struct Environment {
    // The per-user data folder ($XDG_DATA_HOME, else ~/.local/share);
    // nothing when the platform gives none. Asked again until it answers.
    // Called on the file queue and on the threads of excerpt callers, so it
    // must be thread-safe; a throw counts as nothing.
    std::function<std::optional<std::filesystem::path>()> dataFolder = defaultDataFolder;
    // The program's folder name inside `dataFolder`; empty means none.
    std::string appIdentifier = std::string(kAppIdentifier);
    // Where console lines go; nullptr means standard output. Must outlive
    // the logger.
    std::ostream* console = nullptr;
    // Stamps and backup names; nullptr means `Clock::current()` at each use.
    const Clock* clock = nullptr;
    // ICU locale and time zone of the stamps; empty means the user's.
    std::string localeId;
    std::string timeZoneId;

    static std::optional<std::filesystem::path> defaultDataFolder();
  };

  // The program's logger: $XDG_DATA_HOME, standard output, the current
  // clock, the user's locale and time zone.
  Logger();
  explicit Logger(Environment environment);
  // Waits for the queued records to be written, then closes the file.
  // Precondition: not called on the file queue.
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The logger in force: the one a `ScopedLogger` installed, else the
  // process-wide one. Thread-safe.
  static Logger& shared();

  // Level entry points on `shared()`. Thread-safe, never block on the disk.
  static void info(std::string_view message,
                   const std::source_location& where = std::source_location::current());
  static void warning(std::string_view message,
                      const std::source_location& where = std::source_location::current());
  static void error(std::string_view message,
                    const std::source_location& where = std::source_location::current());
  static void success(std::string_view message,
                      const std::source_location& where = std::source_location::current());
  static void debug(std::string_view message,
                    const std::source_location& where = std::source_location::current());
  // Logs "METRIC <name>=<value with three decimals>[ tags={k=v,...}]" with
  // the entries "k=v" sorted as whole texts.
  static void metric(std::string_view name, double value, const Tags& tags = {},
                     const std::source_location& where = std::source_location::current());

  // A component's logger: the static entry points with the component's tag
  // in front of each message, "[<tag>] <message>", so the tag is written
  // once per component instead of in every call:
  //
  //   constexpr Logger::Component kUploadLog{"UPLOAD"};
  //   kUploadLog.info("Part 3 sent");  // "... - [UPLOAD] Part 3 sent"
  //
  // It holds only a view of its tag, which must be a constant (the
  // constructor runs at compile time): nothing is built before `main` or
  // destroyed after it, so one at namespace scope still serves queue threads
  // that log while the program exits. Thread-safe.
  class Component {
   public:
    consteval explicit Component(std::string_view tag) : tag_(tag) {}

    void info(std::string_view message,
              const std::source_location& where = std::source_location::current()) const;
    void warning(std::string_view message,
                 const std::source_location& where = std::source_location::current()) const;
    void error(std::string_view message,
               const std::source_location& where = std::source_location::current()) const;
    void success(std::string_view message,
                 const std::source_location& where = std::source_location::current()) const;
    void debug(std::string_view message,
               const std::source_location& where = std::source_location::current()) const;

   private:
    void log(std::string_view message, std::string_view level,
             const std::source_location& where) const;

    std::string_view tag_;
  };

  // The message of a metric line, as `metric` logs it.
  static std::string metricMessage(std::string_view name, double value, const Tags& tags);

  // Logs one line with an explicit level text, source file identifier (its
  // last path component is used; "UnknownClass" when it has none) and
  // function name. Thread-safe; returns once the line is on the console and
  // queued for the file.
  void log(std::string_view message, std::string_view level, std::string_view file,
           std::string_view function);

  // The newest records written at or after `since`, for a failure report:
  // the log file's non-empty lines in file order, minus those whose stamp
  // parses to a time before `since` (lines without a stamp, such as the
  // continuation lines of a multi-line message, are always kept), at most
  // the last `maxLines` of them, joined by line feeds. Nothing when there is
  // no log file or no line is left; the empty text when lines are left but
  // `maxLines` is 0. Reads the file on the caller's thread, without the
  // queue: a record being appended meanwhile may be missing or cut off.
  // Thread-safe.
  std::optional<std::string> recentLogExcerpt(Clock::WallTime since, std::size_t maxLines) const;

  // The log file's location, creating its folder (0700) as a side effect;
  // nothing when there is no data folder or the folder cannot be made (the
  // reason goes to standard output). Thread-safe.
  std::optional<std::filesystem::path> logFileURL() const;

  // Where the log file is or would be, without creating or checking
  // anything; nothing when there is no data folder. For the problem report,
  // which reads and redacts the file itself. Thread-safe.
  std::optional<std::filesystem::path> expectedLogFileURL() const;

  // Waits until every record queued before the call is in the file.
  // Precondition: not called on the file queue. For tests and shutdown.
  void flush();

  // The serial queue that owns the file. Exposed so tests can hold it busy
  // and see that log calls still return.
  DispatchQueue& fileQueue() { return fileQueue_; }

 private:
  friend class ScopedLogger;
  static std::atomic<Logger*>& installed();
  // Calls of the static entry points under way, on any thread.
  static std::atomic<int>& callsInFlight();
  static void logShared(std::string_view message, std::string_view level,
                        const std::source_location& where);

  const Clock& clock() const;
  void writeConsole(std::string_view text) const;

  void appendToLogFile(std::string line, Clock::WallTime loggedAt);

  // File queue only.
  void writeLogLine(const std::string& line, Clock::WallTime loggedAt);

  const Environment environment_;
  mutable std::mutex consoleMutex_;  // one line at a time on the console

  // Touched only on `fileQueue_`: made at the first write that finds the
  // file's folder.
  std::unique_ptr<LogFile> file_;
  // When the line being written was logged: its stamp, read on the caller's
  // thread so the file queue never reads a clock that may be gone by then.
  Clock::WallTime lineLoggedAt_{};

  // Last member: destroyed first, after the destructor has drained it.
  DispatchQueue fileQueue_{std::string(kFileQueueLabel)};
};

}  // namespace quendix
