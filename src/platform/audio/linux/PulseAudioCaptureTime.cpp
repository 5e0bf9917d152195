#include "platform/audio/linux/PulseAudioCaptureTime.h"

#include <algorithm>
#include <cstddef>

namespace quendix {

double captureTimeFromLatency(double now, std::optional<double> latencySeconds,
                              double waitingSeconds) {
  const double waiting = std::max(0.0, waitingSeconds);
  // What is readable now was captured before now, so it bounds the latency
  // from below whatever an interpolated report says.
  const double latency = latencySeconds ? std::max(*latencySeconds, waiting) : waiting;
  return now - latency;
}

double nextSampleCaptureTime(pa_stream* stream, double now) {
  const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
  const std::size_t readable = pa_stream_readable_size(stream);
  const double waiting = spec && readable != static_cast<std::size_t>(-1)
                             ? static_cast<double>(pa_bytes_to_usec(readable, spec)) / 1e6
                             : 0.0;
  pa_usec_t usec = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream, &usec, &negative) != 0) {
    return captureTimeFromLatency(now, std::nullopt, waiting);
  }
  const double latency = (negative ? -1.0 : 1.0) * static_cast<double>(usec) / 1e6;
  return captureTimeFromLatency(now, latency, waiting);
}

}  // namespace quendix
