#pragma once

#include <pulse/pulseaudio.h>

#include <optional>

namespace quendix {

// The flags a record stream needs for `nextSampleCaptureTime`: the server
// sends its timing at once and then regularly.
inline constexpr pa_stream_flags_t kCaptureTimingFlags =
    static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);

// The host time, in seconds, at which the next sample to be read from the
// record stream was captured, or for a monitor source, is heard: worked out
// from the server's last timing report rather than from the library's
// latency, which for a monitor clamps the sink's latency away and holds its
// clock back after the sink's latency drops (both put the sound up to the
// sink's whole buffer off). Until the server has reported its timing, the
// data waiting alone sets how far back the sample lies.
// Call under the loop's lock, before the sample is peeked.
double nextSampleCaptureTime(pa_stream* stream, double now);

// Keeps a record stream's timing reports recent: the library's own requests
// thin out to one every 1.5 s, and a sink whose latency changes meanwhile
// (another stream starts playing and asks for less) leaves a monitor's times
// off by the change until the next report. Asks for one when the last is
// older than `kMaxAge`, at most once per `kMaxAge`. Under the loop's lock.
class TimingReports {
 public:
  static constexpr double kMaxAge = 0.1;
  void keepFresh(pa_stream* stream, double now);

 private:
  double requestedAt_ = -1e9;
};

// One timing report of a record stream, in seconds.
struct RecordTimingReport {
  double age = 0;                // since the server made it
  double unreadPastWritten = 0;  // the next sample to read, past what the server had written then
  double sourceLatency = 0;      // captured then but not yet written to the stream
  double monitoredSinkLatency = 0;  // a monitor's sink: rendered then but not yet heard
};

// The same from its parts: the report (none before the server's first) and
// the seconds of audio readable now.
double captureTimeFromTiming(double now, std::optional<RecordTimingReport> report,
                             double waitingSeconds);

}  // namespace quendix
