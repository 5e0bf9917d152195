#include "events/normalization/NormalizationMetric.h"

#include "logging/Logger.h"

namespace quendix {

void logMetric(const std::string& name, double value, const NormalizationEnvironment::Tags& tags,
               std::string_view file, std::string_view function) {
  Logger::shared().log(Logger::metricMessage(name, value, tags), Logger::kMetricLevel, file,
                       function);
}

}  // namespace quendix
