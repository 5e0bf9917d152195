#include "logging/ScopedLogger.h"

#include <thread>

namespace quendix {

ScopedLogger::ScopedLogger(Logger& logger)
    : previous_(Logger::installed().exchange(&logger, std::memory_order_acq_rel)) {}

ScopedLogger::~ScopedLogger() {
  Logger::installed().store(previous_);
  // A call that found our logger just before the store may still be in it.
  while (Logger::callsInFlight().load() != 0) std::this_thread::yield();
}

}  // namespace quendix
