#include "platform/audio/linux/PulseAudioCaptureTime.h"

#include <algorithm>
#include <cstddef>

namespace quendix {

double captureTimeFromTiming(double now, std::optional<RecordTimingReport> report,
                             double waitingSeconds) {
  const double waiting = std::max(0.0, waitingSeconds);
  if (!report) return now - waiting;
  // The sample the server was writing when it reported was captured then,
  // less what still sat in the source; a monitor's sample is heard once the
  // sink has played what it had rendered ahead of it.
  const double captured = now - report->age + report->unreadPastWritten - report->sourceLatency +
                          report->monitoredSinkLatency;
  if (report->monitoredSinkLatency > 0) return captured;
  // What is readable now was captured before now, whatever a stale report says.
  return std::min(captured, now - waiting);
}

void TimingReports::keepFresh(pa_stream* stream, double now) {
  const pa_timing_info* info = pa_stream_get_timing_info(stream);
  const bool stale = !info || static_cast<double>(pa_timeval_age(&info->timestamp)) / 1e6 > kMaxAge;
  if (!stale || now - requestedAt_ < kMaxAge) return;
  requestedAt_ = now;
  if (pa_operation* update = pa_stream_update_timing_info(stream, nullptr, nullptr)) {
    pa_operation_unref(update);
  }
}

double nextSampleCaptureTime(pa_stream* stream, double now) {
  const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
  const std::size_t readable = pa_stream_readable_size(stream);
  const double waiting = spec && readable != static_cast<std::size_t>(-1)
                             ? static_cast<double>(pa_bytes_to_usec(readable, spec)) / 1e6
                             : 0.0;
  const pa_timing_info* info = pa_stream_get_timing_info(stream);
  if (!spec || !info || info->read_index_corrupt || info->write_index_corrupt) {
    return captureTimeFromTiming(now, std::nullopt, waiting);
  }
  const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(spec));
  RecordTimingReport report;
  report.age = static_cast<double>(pa_timeval_age(&info->timestamp)) / 1e6;
  report.unreadPastWritten =
      static_cast<double>(info->read_index - info->write_index) / bytesPerSecond;
  report.sourceLatency = static_cast<double>(info->source_usec) / 1e6;
  report.monitoredSinkLatency = static_cast<double>(info->sink_usec) / 1e6;
  return captureTimeFromTiming(now, report, waiting);
}

}  // namespace quendix
