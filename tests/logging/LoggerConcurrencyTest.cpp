// Log calls from many threads: nothing lost, each thread's order kept, and
// no call waits for the file. Runs under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logging/Logger.h"
#include "logging/LoggerFixture.h"
#include "logging/ScopedLogger.h"

namespace quendix {
namespace {

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 600;  // three file checks' worth per thread

class LoggerConcurrencyTest : public test::LoggerFixture {
 protected:
  static void logFrom(int thread) {
    for (int n = 0; n < kLinesPerThread; ++n) {
      Logger::info("t" + std::to_string(thread) + " n" + std::to_string(n));
    }
  }

  // Checks that `text` holds, for every thread, the numbers 0..N-1 in order.
  static void expectEveryLineInThreadOrder(const std::string& text) {
    std::vector<int> next(kThreads, 0);
    std::istringstream lines(text);
    int total = 0;
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find("] - t");
      ASSERT_NE(at, std::string::npos) << line;
      int thread = -1;
      int n = -1;
      ASSERT_EQ(std::sscanf(line.c_str() + at, "] - t%d n%d", &thread, &n), 2) << line;
      ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
      EXPECT_EQ(n, next[static_cast<std::size_t>(thread)]) << "out of order: " << line;
      next[static_cast<std::size_t>(thread)] = n + 1;
      ++total;
    }
    EXPECT_EQ(total, kThreads * kLinesPerThread);
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(next[static_cast<std::size_t>(t)], kLinesPerThread);
  }
};

TEST_F(LoggerConcurrencyTest, ManyThreadsLoseNoLineAndKeepTheirOrder) {
  Logger& log = newLogger();
  ScopedLogger scoped(log);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(logFrom, t);
  }
  expectEveryLineInThreadOrder(logText());
  expectEveryLineInThreadOrder(consoleText());
}

// With the file queue held busy, every call still returns: the lines are on
// the console and none is in the file yet. Released, the queue writes them all.
TEST_F(LoggerConcurrencyTest, CallsReturnWhileTheFileQueueIsBusy) {
  Logger& log = newLogger();
  ScopedLogger scoped(log);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  log.fileQueue().async([released] { released.wait(); });
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(logFrom, t);
  }
  EXPECT_FALSE(std::filesystem::exists(logPath()));
  {
    // The console is complete while the queue is still held.
    std::string out;
    {
      // No flush here: that would wait on the held queue.
      out = console.str();
    }
    expectEveryLineInThreadOrder(out);
  }
  release.set_value();
  expectEveryLineInThreadOrder(logText());
}

// A thread still logging while tests install and drop their own loggers (a
// cancelled task on its way out): each call reaches a logger that is alive.
TEST_F(LoggerConcurrencyTest, AScopeThatEndsWaitsForTheCallsInItsLogger) {
  Logger& outer = newLogger();
  ScopedLogger outerScope(outer);
  std::atomic<bool> stop{false};
  std::jthread straggler([&] {
    while (!stop.load()) Logger::info("straggler");
  });
  for (int round = 0; round < 200; ++round) {
    std::ostringstream innerConsole;
    Logger::Environment environment;
    environment.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    environment.console = &innerConsole;
    auto inner = std::make_unique<Logger>(environment);
    auto scope = std::make_unique<ScopedLogger>(*inner);
    std::this_thread::yield();
    scope.reset();
    inner.reset();
  }
  stop.store(true);
  straggler.join();
  EXPECT_NE(consoleText().find("straggler"), std::string::npos);
}

}  // namespace
}  // namespace quendix
