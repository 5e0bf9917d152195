#pragma once

#include "events/normalization/NormalizationEnvironment.h"

namespace quendix {

// What `normalize` does with its metric when no sink is injected: a metric
// line of the logger in force (`Logger::shared()`), naming the given file
// and function. Internal to this folder's library.
void logMetric(const std::string& name, double value, const NormalizationEnvironment::Tags& tags,
               std::string_view file, std::string_view function);

}  // namespace quendix
