#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Clock.h"

namespace quendix {

class LogTimestampFormatter;

// The log file at one path: appends stamped records and keeps the file
// sound and bounded.
//
// Each record is "[<stamp>] <line>\n". The file is checked (exists, is a
// file, 0600, not over 5 MiB) when the object is made, at its first append
// and then every 200 appends; a file over 5 MiB is cut to its newest lines
// within 3 MiB; a folder at the path or a failed write moves whatever is
// there aside to "<name>.corrupt-<seconds>.bak" and starts a fresh file. A
// write or trim that fails for lack of space (ENOSPC, EDQUOT) is no sign of
// a broken file: the file stays as it was, without the part of the record
// that made it in, and the record is dropped (told once until a write
// succeeds again).
// Problems of the file itself go to `Environment::report`, never back into
// a logger, so the sink cannot recurse.
//
// Not thread-safe: the logger uses it on its file queue only. Nothing here
// throws.
class LogFile {
 public:
  // The check (ensure + trim) runs before every 200th record. Often enough
  // that a runaway logger cannot grow the file far past the threshold (200
  // lines of a few hundred bytes), rarely enough that the attributes query
  // stays off the common path.
  static constexpr std::int64_t kCheckInterval = 200;
  // A file larger than this is trimmed; exactly this size is left alone.
  static constexpr std::uintmax_t kTrimThresholdBytes = 5'242'880;
  // What a trim keeps: the newest lines whose sizes (UTF-8 bytes plus the
  // line feed) sum to at most this. Well under the threshold, so a trim is
  // followed by many writes before the next one.
  static constexpr std::uintmax_t kTrimKeepBytes = 3'145'728;

  struct Environment {
    // Stamps and backup names.
    std::function<Clock::WallTime()> now;
    // Where the file's own problems are told (the console).
    std::function<void(std::string_view)> report;
    // ICU locale and time zone of the stamps; empty means the user's.
    std::string localeId;
    std::string timeZoneId;
  };

  LogFile(std::filesystem::path path, Environment environment);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends one record; a failed write resets the file and tries once more.
  void append(std::string_view line);

 private:
  enum class Write { done, noSpace, failed };
  void report(std::string_view text) const;
  Write appendData(std::string_view bytes);
  void ensureLogFile();
  void createLogFile();
  void applyLogFilePermissions();
  void resetLogFile(std::string_view reason);
  void trimLogFileIfNeeded();

  const std::filesystem::path path_;
  const Environment environment_;
  std::int64_t writeCount_ = kCheckInterval;  // so the first append runs the check
  bool toldNoSpace_ = false;                  // since the last write that went through

  // The append descriptor, kept open between writes; closes itself.
  class AppendHandle {
   public:
    AppendHandle() = default;
    ~AppendHandle() { close(); }
    AppendHandle(const AppendHandle&) = delete;
    AppendHandle& operator=(const AppendHandle&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void adopt(int fd) {
      close();
      fd_ = fd;
    }
    void close();  // a failure to close is ignored

   private:
    int fd_ = -1;
  };
  AppendHandle fileHandle_;
  std::unique_ptr<LogTimestampFormatter> timestampFormatter_;
  // The last stamp and the whole second it shows: records of the same second
  // share it, which spares an ICU format call (the costliest step of a
  // record after the write itself) when lines come in bursts.
  std::string lastStamp_;
  std::optional<Clock::WallTime> lastStampSecond_;
};

}  // namespace quendix
