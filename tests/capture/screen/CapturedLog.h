#pragma once

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "logging/Logger.h"
#include "logging/ScopedLogger.h"

namespace quendix::test {

// Collects the console lines of every Logger call made while it lives; no
// log file is written. Read it after the code under test has finished
// logging (a sync on its queue, a task's value).
class CapturedLog {
 public:
  CapturedLog() : logger_(environment()), scoped_(logger_) {}

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(console_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Lines containing every one of `parts`.
  std::size_t count(std::initializer_list<std::string_view> parts) const {
    const auto all = lines();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const std::string& l) {
          return std::all_of(parts.begin(), parts.end(),
                             [&](std::string_view p) { return l.find(p) != std::string::npos; });
        }));
  }
  std::size_t count(std::string_view text) const { return count({text}); }
  std::optional<std::string> find(std::string_view text) const {
    for (const auto& line : lines()) {
      if (line.find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  }
  void clear() { console_.str(""); }

 private:
  Logger::Environment environment() {
    Logger::Environment env;
    env.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    env.console = &console_;
    return env;
  }

  std::ostringstream console_;
  Logger logger_;
  ScopedLogger scoped_;
};

}  // namespace quendix::test
