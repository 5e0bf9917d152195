#include "logging/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "logging/LogText.h"
#include "logging/LogTimestampFormatter.h"

namespace quendix {

namespace fs = std::filesystem;

namespace {

constexpr double kBytesPerMegabyte = 1'048'576.0;

std::string errnoText(int error) {
  return std::system_category().message(error);
}

std::string quoted(const fs::path& path) {
  return "\u201C" + path.string() + "\u201D";
}

bool isNoSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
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

LogFile::LogFile(fs::path path, Environment environment)
    : path_(std::move(path)), environment_(std::move(environment)) {
  ensureLogFile();
}

LogFile::~LogFile() = default;

void LogFile::report(std::string_view text) const {
  if (environment_.report) environment_.report(text);
}

void LogFile::append(std::string_view line) {
  if (++writeCount_ >= kCheckInterval) {
    writeCount_ = 0;
    fileHandle_.close();
    ensureLogFile();
    trimLogFileIfNeeded();
  }

  const Clock::WallTime now = environment_.now();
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

  const Write first = appendData(record);
  if (first != Write::failed) return;
  fileHandle_.close();
  resetLogFile("write failed");
  (void)appendData(record);  // one retry on the fresh file, no more
}

LogFile::Write LogFile::appendData(std::string_view bytes) {
  const auto fail = [&](const char* action, int error) {
    fileHandle_.close();
    report("\u26A0\uFE0F Failed to write log file: " + std::string(action) + " " + quoted(path_) +
           ": " + errnoText(error) + ".");
    return Write::failed;
  };
  if (!fileHandle_.isOpen()) {
    // No O_CREAT: a file that vanished is recreated by the reset, with its
    // permissions. O_NONBLOCK keeps a FIFO planted at the path from hanging
    // the queue; it changes nothing for a regular file.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail("Could not open", errno);
    fileHandle_.adopt(fd);
  }
  // Where the record starts, so that a disk that fills up half-way through
  // it leaves no piece of it behind. Appends are ours alone (the file queue).
  struct stat before {};
  const bool knowsEnd = ::fstat(fileHandle_.fd(), &before) == 0;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fileHandle_.fd(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (!isNoSpace(error)) return fail("Could not append to", error);
      if (written > 0 && knowsEnd) (void)::ftruncate(fileHandle_.fd(), before.st_size);
      if (!toldNoSpace_) {
        toldNoSpace_ = true;
        report("\u26A0\uFE0F Log lines are dropped until there is space: could not append to " +
               quoted(path_) + ": " + errnoText(error) + ".");
      }
      return Write::noSpace;
    }
    written += static_cast<std::size_t>(n);
  }
  toldNoSpace_ = false;
  return Write::done;
}

void LogFile::ensureLogFile() {
  std::error_code error;
  const fs::file_status status = fs::status(path_, error);
  if (status.type() == fs::file_type::not_found) {
    createLogFile();
  } else if (status.type() == fs::file_type::directory) {
    resetLogFile("path was a directory");
  } else {
    applyLogFilePermissions();
  }
}

void LogFile::createLogFile() {
  try {
    files::atomicWrite(path_, {}, 0600);
  } catch (const Error& error) {
    // The next write fails on the missing file and resets again.
    report("\u26A0\uFE0F Failed to create log file: " + error.errorDescription());
  }
}

void LogFile::applyLogFilePermissions() {
  (void)::chmod(path_.c_str(), 0600);  // best effort: a log we cannot tighten is still written
}

void LogFile::resetLogFile(std::string_view reason) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(environment_.now().time_since_epoch())
          .count();
  const fs::path backup = path_.parent_path() / (path_.filename().string() + ".corrupt-" +
                                                 std::to_string(seconds) + ".bak");
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0) {
    // When this fails (the backup name exists from a reset in the same
    // second), the old content is replaced below rather than kept.
    (void)moveWithoutReplacing(path_, backup);
  }
  createLogFile();
  report("\u26A0\uFE0F Log file reset (" + std::string(reason) + "). Previous file backed up to " +
         backup.filename().string());
}

void LogFile::trimLogFileIfNeeded() {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    resetLogFile("trim failed: " + errnoText(errno));
    return;
  }
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size <= kTrimThresholdBytes) return;

  std::string bytes;
  try {
    bytes = files::readFile(path_);
  } catch (const Error&) {
    resetLogFile("could not read for trimming");
    return;
  }
  const std::string text = repairedUtf8(bytes);
  bytes = {};
  const std::vector<std::string_view> lines = log_text::splitLines(text);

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
    files::atomicWrite(path_, trimmed, 0600);
  } catch (const files::FileError& error) {
    // Without space for the trimmed copy the file itself is still sound.
    if (isNoSpace(error.code())) {
      report("\u26A0\uFE0F Log file not trimmed for now: " + error.errorDescription());
      return;
    }
    resetLogFile("could not write trimmed content");
    return;
  } catch (const Error&) {
    resetLogFile("could not write trimmed content");
    return;
  }
  applyLogFilePermissions();
  report("\U0001F4E6 LOG FILE TRIMMED: Reduced from " +
         log_text::fixedDecimals(static_cast<double>(size) / kBytesPerMegabyte, 2) + "MB to " +
         log_text::fixedDecimals(static_cast<double>(total) / kBytesPerMegabyte, 2) + "MB, kept " +
         std::to_string(kept.size()) + " recent entries");
}

void LogFile::AppendHandle::close() {
  if (fd_ >= 0) (void)::close(fd_);  // nothing to do about a failed close
  fd_ = -1;
}

}  // namespace quendix
