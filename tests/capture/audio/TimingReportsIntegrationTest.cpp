// A record stream of the default output's monitor on the test's PulseAudio
// server keeps its timing reports recent: left to the library, they come
// ever further apart, up to 1.5 s, and the monitor's times lag any change of
// the sink's latency by as long.
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "platform/audio/linux/PulseAudioCaptureTime.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

struct MonitorStream {
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  TimingReports reports;
  std::mutex mutex;
  // How old the last report was at each read, seconds after the first read.
  std::vector<std::pair<double, double>> ages;
  double firstRead = -1;

  ~MonitorStream() {
    pa_threaded_mainloop_stop(loop);
    if (stream) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    pa_threaded_mainloop_free(loop);
  }

  bool connect() {
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Quendix timing test");
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    while (pa_context_get_state(context) != PA_CONTEXT_READY) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        pa_threaded_mainloop_unlock(loop);
        return false;
      }
      pa_threaded_mainloop_unlock(loop);
      std::this_thread::sleep_for(10ms);
      pa_threaded_mainloop_lock(loop);
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    stream = pa_stream_new(context, "timing", &spec, nullptr);
    pa_stream_set_read_callback(stream, &MonitorStream::read, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &spec));
    const int rc = pa_stream_connect_record(
        stream, "@DEFAULT_MONITOR@", &attributes,
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | kCaptureTimingFlags));
    pa_threaded_mainloop_unlock(loop);
    return rc == 0;
  }

  static void read(pa_stream* s, std::size_t, void* self) {
    auto* me = static_cast<MonitorStream*>(self);
    const double now = Clock::current().hostTimeSeconds();
    me->reports.keepFresh(s, now);
    if (const pa_timing_info* info = pa_stream_get_timing_info(s)) {
      std::lock_guard lock(me->mutex);
      if (me->firstRead < 0) me->firstRead = now;
      me->ages.emplace_back(now - me->firstRead,
                            static_cast<double>(pa_timeval_age(&info->timestamp)) / 1e6);
    }
    const void* data = nullptr;
    std::size_t size = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &size) == 0 && size > 0) {
      pa_stream_drop(s);
    }
  }
};

TEST(TimingReportsIntegrationTest, AMonitorStreamsReportsStayRecent) {
  MonitorStream monitor;
  ASSERT_TRUE(monitor.connect()) << "the test's PulseAudio server is needed";
  // The library's own reports are 1.28 s and then 1.5 s apart from about 2.5 s on.
  std::this_thread::sleep_for(6s);
  std::lock_guard lock(monitor.mutex);
  double oldest = 0;
  std::size_t reads = 0;
  for (const auto& [at, age] : monitor.ages) {
    if (at < 3.0) continue;
    ++reads;
    oldest = std::max(oldest, age);
  }
  ASSERT_GT(reads, 10u) << "the monitor delivered nothing";
  // Asked for every 0.1 s; a loaded server (load 15-25 here) answers late,
  // but nowhere near the library's 1.5 s.
  EXPECT_LT(oldest, 0.6) << "the oldest report read from";
}

}  // namespace
}  // namespace quendix
