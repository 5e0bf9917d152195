#include "events/normalization/NormalizationMetric.h"

#include "logging/Logger.h"

namespace quendix {

const NormalizationEnvironment::MetricSink& loggerMetricSink() {
  static const NormalizationEnvironment::MetricSink sink =
      [](const std::string& name, double value, const NormalizationEnvironment::Tags& tags,
         std::string_view file, std::string_view function) {
        Logger::shared().log(Logger::metricMessage(name, value, tags), Logger::kMetricLevel, file,
                             function);
      };
  return sink;
}

}  // namespace quendix
