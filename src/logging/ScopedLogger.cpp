#include "logging/ScopedLogger.h"

namespace quendix {

ScopedLogger::ScopedLogger(Logger& logger)
    : previous_(Logger::installed().exchange(&logger, std::memory_order_acq_rel)) {}

ScopedLogger::~ScopedLogger() {
  Logger::installed().store(previous_, std::memory_order_release);
}

}  // namespace quendix
