#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "events/normalization/MaskingRandom.h"

namespace quendix {

class Clock;

// What the normalisation needs beyond its list: the clock and the sink of
// its duration metric, and the random choices of the masking. The clock and
// the sink left empty are the program's own: `Clock::current()`, a metric
// line of the logger. The random choices are the caller's, needed only when
// the normalisation masks the typed text itself. Tests inject their own.
struct NormalizationEnvironment {
  using Tags = std::map<std::string, std::string>;
  // Receives one metric: name, value, tags, source file and function.
  using MetricSink = std::function<void(const std::string& name, double value, const Tags& tags,
                                        std::string_view file, std::string_view function)>;

  const Clock* clock = nullptr;
  MetricSink metric;
  MaskingRandom* random = nullptr;
};

}  // namespace quendix
