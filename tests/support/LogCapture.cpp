#include "support/LogCapture.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "logging/ScopedLogger.h"

namespace quendix::test {

namespace {

// A string sink whose writes and reads take one lock: the logger serialises
// its own lines, but not against a test reading them.
class LockedBuffer : public std::streambuf {
 public:
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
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

Logger::Environment consoleOnly(std::ostream& console) {
  Logger::Environment environment;
  environment.dataFolder = [] { return std::optional<std::filesystem::path>(); };
  environment.console = &console;
  return environment;
}

bool containsAll(const std::string& line, std::initializer_list<std::string_view> parts) {
  return std::all_of(parts.begin(), parts.end(),
                     [&](std::string_view p) { return line.find(p) != std::string::npos; });
}

}  // namespace

struct LogCapture::State {
  LockedBuffer buffer;
  std::ostream console{&buffer};
  Logger logger{consoleOnly(console)};
  ScopedLogger scoped{logger};
};

LogCapture::LogCapture() : state_(std::make_unique<State>()) {}
LogCapture::~LogCapture() = default;

std::string LogCapture::text() const {
  return state_->buffer.text();
}

std::vector<std::string> LogCapture::lines(std::string_view containing) const {
  std::vector<std::string> out;
  std::istringstream in(text());
  for (std::string line; std::getline(in, line);) {
    if (line.find(containing) != std::string::npos) out.push_back(line);
  }
  return out;
}

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (const auto& line : lines()) {
    const auto at = line.find("] - ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 4));
  }
  return out;
}

std::size_t LogCapture::count(std::string_view text) const {
  return count({text});
}

std::size_t LogCapture::count(std::initializer_list<std::string_view> parts) const {
  const auto all = lines();
  return static_cast<std::size_t>(std::count_if(
      all.begin(), all.end(), [&](const std::string& line) { return containsAll(line, parts); }));
}

std::optional<std::string> LogCapture::find(std::string_view text) const {
  auto found = lines(text);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

void LogCapture::clear() {
  state_->buffer.clear();
}

Logger& LogCapture::logger() {
  return state_->logger;
}

}  // namespace quendix::test
