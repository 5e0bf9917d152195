#pragma once

#include "events/normalization/NormalizationEnvironment.h"

namespace quendix {

// The metric sink `normalize` uses when none is injected: a metric line of
// the logger in force (`Logger::shared()`), naming the given file and
// function. Internal to this folder's library.
const NormalizationEnvironment::MetricSink& loggerMetricSink();

}  // namespace quendix
