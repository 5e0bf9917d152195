#include "logging/Logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Error.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/Text.h"
#include "logging/LogCallSite.h"
#include "logging/LogFile.h"
#include "logging/LogText.h"
#include "logging/LogTimestampFormatter.h"

namespace quendix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnknownFile = "UnknownClass";

// The last piece of a "/"-separated identifier, empty pieces dropped.
std::string_view lastPathComponent(std::string_view identifier) {
  while (!identifier.empty() && identifier.back() == '/') identifier.remove_suffix(1);
  if (identifier.empty()) return kUnknownFile;
  const std::size_t slash = identifier.rfind('/');
  return slash == std::string_view::npos ? identifier : identifier.substr(slash + 1);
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

std::atomic<int>& Logger::callsInFlight() {
  static std::atomic<int> calls{0};
  return calls;
}

Logger& Logger::shared() {
  if (Logger* logger = installed().load()) return *logger;
  // Never released: threads may log while static objects are torn down.
  static NeverDestroyed<Logger> process;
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
  logShared(message, kInfoLevel, where);
}

void Logger::warning(std::string_view message, const std::source_location& where) {
  logShared(message, kWarningLevel, where);
}

void Logger::error(std::string_view message, const std::source_location& where) {
  logShared(message, kErrorLevel, where);
}

void Logger::success(std::string_view message, const std::source_location& where) {
  logShared(message, kSuccessLevel, where);
}

void Logger::debug(std::string_view message, const std::source_location& where) {
  logShared(message, kDebugLevel, where);
}

void Logger::metric(std::string_view name, double value, const Tags& tags,
                    const std::source_location& where) {
  logShared(metricMessage(name, value, tags), kMetricLevel, where);
}

void Logger::logShared(std::string_view message, std::string_view level,
                       const std::source_location& where) {
  const LogCallSite site = LogCallSite::from(where);
  // Counted before the logger is looked up, so a `ScopedLogger` that ends
  // meanwhile waits for this call before its logger may go.
  callsInFlight().fetch_add(1);
  shared().log(message, level, site.file, site.function);
  callsInFlight().fetch_sub(1);
}

// MARK: - Component

static_assert(std::is_trivially_destructible_v<Logger::Component>,
              "a namespace-scope component logger must outlive the threads that use it");

void Logger::Component::info(std::string_view message, const std::source_location& where) const {
  log(message, kInfoLevel, where);
}

void Logger::Component::warning(std::string_view message, const std::source_location& where) const {
  log(message, kWarningLevel, where);
}

void Logger::Component::error(std::string_view message, const std::source_location& where) const {
  log(message, kErrorLevel, where);
}

void Logger::Component::success(std::string_view message, const std::source_location& where) const {
  log(message, kSuccessLevel, where);
}

void Logger::Component::debug(std::string_view message, const std::source_location& where) const {
  log(message, kDebugLevel, where);
}

void Logger::Component::log(std::string_view message, std::string_view level,
                            const std::source_location& where) const {
  std::string tagged;
  tagged.reserve(tag_.size() + message.size() + 3);
  tagged.append("[").append(tag_).append("] ").append(message);
  logShared(tagged, level, where);
}

std::string Logger::metricMessage(std::string_view name, double value, const Tags& tags) {
  std::string message = "METRIC ";
  message.append(name).append("=").append(log_text::fixedDecimals(value, 3));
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
  appendToLogFile(std::move(line), clock().wallNow());
}

void Logger::appendToLogFile(std::string line, Clock::WallTime loggedAt) {
  fileQueue_.async(
      [this, line = std::move(line), loggedAt] { writeLogLine(line, loggedAt); });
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

void Logger::writeLogLine(const std::string& line, Clock::WallTime loggedAt) {
  QUENDIX_DCHECK_ON_QUEUE(fileQueue_);
  lineLoggedAt_ = loggedAt;
  if (!file_) {
    std::optional<fs::path> url = logFileURL();
    if (!url) return;  // console only; the next write tries again
    file_ = std::make_unique<LogFile>(
        std::move(*url),
        LogFile::Environment{.now = [this] { return lineLoggedAt_; },
                             .report = [this](std::string_view text) { writeConsole(text); },
                             .localeId = environment_.localeId,
                             .timeZoneId = environment_.timeZoneId});
  }
  file_->append(line);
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
  for (const std::string_view line : log_text::splitLines(text)) {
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
