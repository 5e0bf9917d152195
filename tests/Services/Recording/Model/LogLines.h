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
// log file is written.
class LogLines {
 public:
  LogLines() : logger_(environment()), scoped_(logger_) {}

  std::vector<std::string> all() const {
    std::vector<std::string> out;
    std::istringstream in(console_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Lines whose message (the text after " - ") contains `text`.
  std::size_t count(std::string_view text) const {
    const auto lines = all();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(text) != std::string::npos;
    }));
  }
  bool contains(std::string_view text) const { return count(text) > 0; }
  // The line that contains `text`, or nothing.
  std::optional<std::string> find(std::string_view text) const {
    for (const auto& line : all()) {
      if (line.find(text) != std::string::npos) return line;
    }
    return std::nullopt;
  }
  // The message part of every line, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& line : all()) {
      auto at = line.find("] - ");
      out.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    return out;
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
