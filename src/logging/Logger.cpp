#include "logging/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Text.h"
#include "logging/LogCallSite.h"
#include "logging/LogTimestampFormatter.h"

namespace quendix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnknownFile = "UnknownClass";
constexpr double kBytesPerMegabyte = 1'048'576.0;

std::string errnoText(int error) {
  return std::system_category().message(error);
}

std::string quoted(const fs::path& path) {
  return "\u201C" + path.string() + "\u201D";
}

// The last piece of a "/"-separated identifier, empty pieces dropped.
std::string_view lastPathComponent(std::string_view identifier) {
  while (!identifier.empty() && identifier.back() == '/') identifier.remove_suffix(1);
  if (identifier.empty()) return kUnknownFile;
  const std::size_t slash = identifier.rfind('/');
  return slash == std::string_view::npos ? identifier : identifier.substr(slash + 1);
}

// "%.Nf" in the C locale whatever the process locale is, so a metric reads
// "2.500" even in a program that switched to a locale with decimal commas.
std::string fixedDecimals(double value, int decimals) {
  char buffer[400];  // the largest double in fixed notation needs 309 digits
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

// Splits well-formed UTF-8 at every line-break character: LF, VT, FF, CR,
// NEL (U+0085), LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029).
// A CR LF pair gives an empty piece between them, as does a trailing break.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t breakSize = 0;
    if (c >= 0x0A && c <= 0x0D) {
      breakSize = 1;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x85) {
      breakSize = 2;
    } else if (c == 0xE2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      breakSize = 3;
    }
    if (breakSize == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += breakSize;
    start = i;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// rename(2) that refuses to replace an existing target, so a second reset in
// the same second cannot overwrite the first backup.
std::error_code moveWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return {error, std::system_category()};
  // The file system cannot refuse a replacement itself; look first.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return {EEXIST, std::system_category()};
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return {errno, std::system_category()};
}

}  // namespace

// MARK: - Construction

std::optional<fs::path> Logger::Environment::defaultDataFolder() {
  try {
    return files::dataHome();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Logger::Logger() : Logger(Environment{}) {}

Logger::Logger(Environment environment) : environment_(std::move(environment)) {}

Logger::~Logger() {
  fileQueue_.sync([] {});
}

std::atomic<Logger*>& Logger::installed() {
  static std::atomic<Logger*> logger{nullptr};
  return logger;
}

Logger& Logger::shared() {
  if (Logger* logger = installed().load(std::memory_order_acquire)) return *logger;
  // Never released: threads may log while static objects are torn down.
  static Logger* const process = new Logger();
  return *process;
}

const Clock& Logger::clock() const {
  return environment_.clock ? *environment_.clock : Clock::current();
}

void Logger::writeConsole(std::string_view text) const {
  std::string out;
  out.reserve(text.size() + 1);
  out.append(text).push_back('\n');
  std::lock_guard lock(consoleMutex_);
  std::ostream& console = environment_.console ? *environment_.console : std::cout;
  console.write(out.data(), static_cast<std::streamsize>(out.size()));
}

// MARK: - Entry points

void Logger::info(std::string_view message, const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  shared().log(message, kInfoLevel, site.file, site.function);
}

void Logger::warning(std::string_view message, const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  shared().log(message, kWarningLevel, site.file, site.function);
}

void Logger::error(std::string_view message, const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  shared().log(message, kErrorLevel, site.file, site.function);
}

void Logger::success(std::string_view message, const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  shared().log(message, kSuccessLevel, site.file, site.function);
}

void Logger::debug(std::string_view message, const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  shared().log(message, kDebugLevel, site.file, site.function);
}

void Logger::metric(std::string_view name, double value, const Tags& tags,
                    const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  shared().log(metricMessage(name, value, tags), kMetricLevel, site.file, site.function);
}

std::string Logger::metricMessage(std::string_view name, double value, const Tags& tags) {
  std::string message = "METRIC ";
  message.append(name).append("=").append(fixedDecimals(value, 3));
  if (tags.empty()) return message;
  // Sorted as whole "key=value" texts, which is not always the key order
  // ("a.b=1" sorts before "a=2").
  std::vector<std::string> entries;
  entries.reserve(tags.size());
  for (const auto& [key, tagValue] : tags) entries.push_back(key + "=" + tagValue);
  std::sort(entries.begin(), entries.end());
  message.append(" tags={");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) message.push_back(',');
    message.append(entries[i]);
  }
  message.push_back('}');
  return message;
}

void Logger::log(std::string_view message, std::string_view level, std::string_view file,
                 std::string_view function) {
  const std::string_view fileName = lastPathComponent(file);
  std::string line;
  line.reserve(level.size() + fileName.size() + function.size() + message.size() + 8);
  line.append(level).append(" [").append(fileName).append(":").append(function).append("] - ");
  line.append(message);
  writeConsole(line);
  appendToLogFile(std::move(line));
}

void Logger::appendToLogFile(std::string line) {
  fileQueue_.async([this, line = std::move(line)] { writeLogLine(line); });
}

void Logger::flush() {
  fileQueue_.sync([] {});
}

// MARK: - Location

std::optional<fs::path> Logger::expectedLogFileURL() const {
  std::optional<fs::path> base;
  try {
    if (environment_.dataFolder) base = environment_.dataFolder();
  } catch (const std::exception&) {
    base.reset();
  }
  if (!base || base->empty() || environment_.appIdentifier.empty()) return std::nullopt;
  return *base / environment_.appIdentifier / kLogFolderName / kLogFileName;
}

std::optional<fs::path> Logger::logFileURL() const {
  std::optional<fs::path> file = expectedLogFileURL();
  if (!file) return std::nullopt;
  const fs::path folder = file->parent_path();
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    try {
      files::createDirectories(folder, 0700);
    } catch (const Error& error) {
      writeConsole("\u26A0\uFE0F Failed to create log directory: " + error.errorDescription());
      return std::nullopt;
    }
  }
  (void)::chmod(folder.c_str(), 0700);  // a folder we cannot tighten still works
  return file;
}

// MARK: - File queue

void Logger::AppendHandle::close() {
  if (fd_ >= 0) (void)::close(fd_);  // nothing to do about a failed close
  fd_ = -1;
}

void Logger::writeLogLine(const std::string& line) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  if (!cachedLogFileURL_) {
    if (std::optional<fs::path> url = logFileURL()) {
      cachedLogFileURL_ = std::move(url);
      ensureLogFile(*cachedLogFileURL_);
    }
  }
  if (!cachedLogFileURL_) return;  // console only; the next write tries again
  const fs::path& url = *cachedLogFileURL_;

  if (++writeCount_ >= kCheckInterval) {
    writeCount_ = 0;
    closeFileHandle();
    ensureLogFile(url);
    trimLogFileIfNeeded(url);
  }

  const Clock::WallTime now = clock().wallNow();
  const auto second = std::chrono::floor<std::chrono::seconds>(now);
  if (lastStampSecond_ != second) {
    if (!timestampFormatter_) {
      timestampFormatter_ =
          std::make_unique<LogTimestampFormatter>(environment_.localeId, environment_.timeZoneId);
    }
    lastStamp_ = timestampFormatter_->format(now);
    lastStampSecond_ = second;
  }
  std::string record;
  record.reserve(lastStamp_.size() + line.size() + 4);
  record.append("[").append(lastStamp_).append("] ");
  record.append(line).push_back('\n');

  if (appendData(record, url)) return;
  closeFileHandle();
  resetLogFile(url, "write failed");
  (void)appendData(record, url);  // one retry on the fresh file, no more
}

bool Logger::appendData(std::string_view bytes, const fs::path& path) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  const auto fail = [&](const char* action, int error) {
    fileHandle_.close();
    writeConsole("\u26A0\uFE0F Failed to write log file: " + std::string(action) + " " +
                 quoted(path) + ": " + errnoText(error) + ".");
    return false;
  };
  if (!fileHandle_.isOpen()) {
    // No O_CREAT: a file that vanished is recreated by the reset, with its
    // permissions. O_NONBLOCK keeps a FIFO planted at the path from hanging
    // the queue; it changes nothing for a regular file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail("Could not open", errno);
    fileHandle_.adopt(fd);
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fileHandle_.fd(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Could not append to", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void Logger::closeFileHandle() {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  fileHandle_.close();
}

void Logger::ensureLogFile(const fs::path& path) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    createLogFile(path);
  } else if (status.type() == fs::file_type::directory) {
    resetLogFile(path, "path was a directory");
  } else {
    applyLogFilePermissions(path);
  }
}

void Logger::createLogFile(const fs::path& path) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  try {
    files::atomicWrite(path, {}, 0600);
  } catch (const Error& error) {
    // The next write fails on the missing file and resets again.
    writeConsole("\u26A0\uFE0F Failed to create log file: " + error.errorDescription());
  }
}

void Logger::applyLogFilePermissions(const fs::path& path) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  (void)::chmod(path.c_str(), 0600);  // best effort: a log we cannot tighten is still written
}

void Logger::resetLogFile(const fs::path& path, std::string_view reason) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(clock().wallNow().time_since_epoch())
          .count();
  const fs::path backup = path.parent_path() / (std::string(kLogFileName) + ".corrupt-" +
                                                std::to_string(seconds) + ".bak");
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    // When this fails (the backup name exists from a reset in the same
    // second), the old content is replaced below rather than kept.
    (void)moveWithoutReplacing(path, backup);
  }
  createLogFile(path);
  writeConsole("\u26A0\uFE0F Log file reset (" + std::string(reason) +
               "). Previous file backed up to " + backup.filename().string());
}

void Logger::trimLogFileIfNeeded(const fs::path& path) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    resetLogFile(path, "trim failed: " + errnoText(errno));
    return;
  }
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size <= kTrimThresholdBytes) return;

  std::string bytes;
  try {
    bytes = files::readFile(path);
  } catch (const Error&) {
    resetLogFile(path, "could not read for trimming");
    return;
  }
  const std::string text = repairedUtf8(bytes);
  bytes = {};
  const std::vector<std::string_view> lines = splitLines(text);

  // Newest first. Empty lines are never kept and do not end the walk; a line
  // too big for the budget is skipped until something has been kept, after
  // that it ends the walk, so the kept lines are one unbroken stretch.
  std::vector<std::string_view> kept;
  std::uintmax_t total = 0;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->empty()) continue;
    const std::uintmax_t cost = line->size() + 1;
    if (total + cost <= kTrimKeepBytes) {
      kept.push_back(*line);
      total += cost;
    } else if (!kept.empty()) {
      break;
    }
  }
  std::string trimmed;
  trimmed.reserve(total);
  for (auto line = kept.rbegin(); line != kept.rend(); ++line) {
    trimmed.append(*line).push_back('\n');
  }
  try {
    files::atomicWrite(path, trimmed, 0600);
  } catch (const Error&) {
    resetLogFile(path, "could not write trimmed content");
    return;
  }
  applyLogFilePermissions(path);
  writeConsole("\U0001F4E6 LOG FILE TRIMMED: Reduced from " +
               fixedDecimals(static_cast<double>(size) / kBytesPerMegabyte, 2) + "MB to " +
               fixedDecimals(static_cast<double>(total) / kBytesPerMegabyte, 2) + "MB, kept " +
               std::to_string(kept.size()) + " recent entries");
}

// MARK: - Excerpt

std::optional<std::string> Logger::recentLogExcerpt(Clock::WallTime since,
                                                    std::size_t maxLines) const {
  const std::optional<fs::path> url = logFileURL();
  if (!url) return std::nullopt;
  std::error_code error;
  if (!fs::exists(*url, error)) return std::nullopt;

  std::string bytes;
  try {
    bytes = files::readFile(*url);
  } catch (const Error& readError) {
    writeConsole("\u26A0\uFE0F Failed to read log file for failure report: " +
                 readError.errorDescription());
    return std::nullopt;
  }
  const std::string text = repairedUtf8(bytes);
  const LogTimestampFormatter formatter(environment_.localeId, environment_.timeZoneId);

  std::vector<std::string_view> kept;
  for (const std::string_view line : splitLines(text)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close != std::string_view::npos) {
        const std::optional<Clock::WallTime> stamp = formatter.parse(line.substr(1, close - 1));
        if (stamp && *stamp < since) continue;
      }
    }
    kept.push_back(line);
  }
  if (kept.empty()) return std::nullopt;

  const std::size_t first = kept.size() > maxLines ? kept.size() - maxLines : 0;
  std::string excerpt;
  for (std::size_t i = first; i < kept.size(); ++i) {
    if (i > first) excerpt.push_back('\n');
    excerpt.append(kept[i]);
  }
  return excerpt;
}

}  // namespace quendix
