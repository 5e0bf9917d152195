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
// Precondition: every thread that may log has stopped logging before the
// installed logger is destroyed (the scope ends first, then the logger).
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
