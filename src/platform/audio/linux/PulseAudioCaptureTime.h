#pragma once

#include <pulse/pulseaudio.h>

#include <optional>

namespace quendix {

// The flags a record stream needs for `nextSampleCaptureTime`: the server
// sends its timing at once and then regularly, and the library interpolates
// between those reports.
inline constexpr pa_stream_flags_t kCaptureTimingFlags =
    static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);

// The host time, in seconds, at which the next sample to be read from the
// record stream was captured: `now` less the stream's latency (the source's
// own buffer, the transport and what waits in the stream). Until the server
// has reported its timing, or when the report is less than what is already
// waiting, the waiting data alone sets how far back the sample lies.
// Call under the loop's lock, before the sample is peeked.
double nextSampleCaptureTime(pa_stream* stream, double now);

// The same from its parts: the latency report (none before the server's
// first) and the seconds of audio readable now.
double captureTimeFromLatency(double now, std::optional<double> latencySeconds,
                              double waitingSeconds);

}  // namespace quendix
