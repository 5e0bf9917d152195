#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/Logger.h"

namespace quendix::test {

// Collects the console lines of every Logger call made while it lives, from
// every thread, and writes no log file. Reading while other threads log is
// safe; a line from a block that has not run yet is simply not there.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const;
  // Every line, or those that contain `containing`.
  std::vector<std::string> lines(std::string_view containing = {}) const;
  // The message of every line (the text after the level and call site).
  std::vector<std::string> messages() const;
  // How many lines contain `text`; or contain every one of `parts`.
  std::size_t count(std::string_view text) const;
  std::size_t count(std::initializer_list<std::string_view> parts) const;
  bool contains(std::string_view text) const { return count(text) > 0; }
  // The first line that contains `text`.
  std::optional<std::string> find(std::string_view text) const;
  void clear();

  Logger& logger();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quendix::test
