#pragma once

#include <algorithm>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "logging/Logger.h"
#include "logging/ScopedLogger.h"

namespace quendix::test {

// Collects the console lines of every Logger call made while it lives, and
// writes no log file. Safe to read while other threads log; a line logged by
// a block that has not run yet is simply not there.
class LogCapture {
 public:
  LogCapture() : logger_(environment()), scoped_(logger_) {}

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(buffer_.text());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // How many lines contain `text`.
  std::size_t count(std::string_view text) const {
    const auto all = lines();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
  }

  // The first line containing `text`.
  std::optional<std::string> find(std::string_view text) const {
    for (const auto& line : lines()) {
      if (line.find(text) != line.npos) return line;
    }
    return std::nullopt;
  }

 private:
  // A string sink whose writes and reads take one lock.
  class LockedBuffer : public std::streambuf {
   public:
    std::string text() const {
      std::lock_guard lock(mutex_);
      return text_;
    }

   protected:
    int_type overflow(int_type ch) override {
      if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
      std::lock_guard lock(mutex_);
      text_.push_back(traits_type::to_char_type(ch));
      return ch;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      std::lock_guard lock(mutex_);
      text_.append(s, static_cast<std::size_t>(n));
      return n;
    }

   private:
    mutable std::mutex mutex_;
    std::string text_;
  };

  Logger::Environment environment() {
    Logger::Environment env;
    env.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    env.console = &console_;
    return env;
  }

  LockedBuffer buffer_;
  std::ostream console_{&buffer_};
  Logger logger_;
  ScopedLogger scoped_;
};

}  // namespace quendix::test
