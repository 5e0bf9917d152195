#pragma once

#include "logging/Logger.h"

namespace quendix {

// Installs a logger as `Logger::shared()` for the lifetime of the object, so
// that the static entry points (`Logger::info(...)`) write to it; restores
// the previous one on destruction. Tests only.
//
//   std::ostringstream console;
//   Logger logger({.dataFolder = [&] { return tempDir; }, .console = &console});
//   ScopedLogger scoped(logger);
//   codeUnderTest();            // its Logger::info lines land in `console`
//
// The scope ends before the logger: its destructor waits for the static
// entry points' calls already under way, so a thread still logging (a
// cancelled task on its way out) reaches the previous logger afterwards, not
// a destroyed one. A reference taken from `Logger::shared()` is not covered.
class ScopedLogger {
 public:
  explicit ScopedLogger(Logger& logger);
  ~ScopedLogger();
  ScopedLogger(const ScopedLogger&) = delete;
  ScopedLogger& operator=(const ScopedLogger&) = delete;

 private:
  Logger* previous_;
};

}  // namespace quendix
