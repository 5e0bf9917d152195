// Cost of recording the screen: our capture -> stream output -> FFmpeg writer
// path against `ffmpeg -f x11grab ... -c:v libx264 -preset <ours> -tune
// zerolatency` on the same display in the same run, for a still screen and
// for a moving one.
//
// Run under the test environment (it needs an X display at 1920x1080):
//   scripts/with-test-env.sh build/<dir>/bench/capture_screen/screen_recording_bench
//
// Counters per scenario:
//   ours_cpu_per_s / ffmpeg_cpu_per_s  CPU seconds per recorded second
//   cpu_ratio                          ours / ffmpeg
//   ours_frames / ffmpeg_frames        frames written
//   ours_dropped / ffmpeg_dropped      frames lost (ours: writer-side drops,
//                                      writer-queue backlog and pictures not
//                                      grabbed for want of a free buffer)

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "capture/screen/RecordingPipeline.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"
#include "platform/screen_capture/linux/X11CaptureStream.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"

extern char** environ;

namespace quendix {
namespace {

constexpr auto kRecordingLength = std::chrono::seconds(10);

double cpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
         r.ru_stime.tv_usec / 1e6;
}

double processCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpuSeconds(r);
}

// A child process that keeps a 1280x720 area of the screen moving at about
// 60 frames a second (a full-width bar sweeping over a changing colour), so
// that its cost is not counted against either recorder. Forked before any
// thread of this run exists; the child uses XCB and libc only.
pid_t startMovingScreen() {
  pid_t pid = fork();
  if (pid != 0) return pid;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) _exit(1);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t w = xcb_generate_id(c);
  std::uint32_t values[2] = {0x204060, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 320, 180, 1280, 720, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, w);
  xcb_gcontext_t gc = xcb_generate_id(c);
  std::uint32_t fg = 0;
  xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &fg);
  for (unsigned frame = 0;; ++frame) {
    fg = 0x203040u + (frame * 0x010305u) % 0xdfffffu;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &fg);
    xcb_rectangle_t all{0, 0, 1280, 720};
    xcb_poly_fill_rectangle(c, w, gc, 1, &all);
    fg = 0xffffff;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &fg);
    xcb_rectangle_t bar{static_cast<std::int16_t>(frame * 11 % 1240), 0, 40, 720};
    xcb_poly_fill_rectangle(c, w, gc, 1, &bar);
    xcb_flush(c);
    timespec tick{0, 16'666'667};
    nanosleep(&tick, nullptr);
  }
}

void stopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

struct Result {
  double cpuPerSecond = 0;
  double frames = 0;
  double dropped = 0;
  // Ours, by cause.
  double writerDropped = 0;   // not ready within 200 ms, caps, append failures
  double backlogDropped = 0;  // six samples already waiting for the writer queue
  double noBuffer = 0;        // every capture buffer held downstream
};

Result recordOurs(const std::filesystem::path& folder) {
  // The logger writes to a string here: the console would dominate the cost.
  std::ostringstream console;
  Logger::Environment env;
  env.dataFolder = [] { return std::optional<std::filesystem::path>(); };
  env.console = &console;
  Logger logger(env);
  ScopedLogger scoped(logger);

  X11ScreenCaptureProvider provider;
  const auto file = folder / "ours.mp4";
  std::filesystem::remove(file);
  Result r;
  const double cpuBefore = processCpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  {
    test::RecordingPipeline pipeline(provider, file);
    if (!pipeline.start()) return r;
    std::this_thread::sleep_for(kRecordingLength);
    auto snapshot = pipeline.output().snapshot();
    auto stats = static_cast<x11::X11CaptureStream&>(pipeline.stream()).statistics();
    pipeline.stop();
    r.frames = static_cast<double>(snapshot.totalFramesWritten);
    r.writerDropped = snapshot.droppedFrameCount;
    r.backlogDropped = snapshot.upstreamDrops;
    r.noBuffer = static_cast<double>(stats.skippedNoBuffer);
    r.dropped = r.writerDropped + r.backlogDropped + r.noBuffer;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  r.cpuPerSecond = (processCpuSeconds() - cpuBefore) / seconds;
  return r;
}

Result recordWithFfmpeg(const std::filesystem::path& folder) {
  const auto file = folder / "ffmpeg.mp4";
  const auto progress = folder / "ffmpeg-progress.txt";
  std::filesystem::remove(file);
  std::string display = std::getenv("DISPLAY");
  std::string preset = FfmpegAssetWriter::Options().x264Preset;
  std::string length = std::to_string(kRecordingLength.count());
  std::vector<std::string> args = {
      "ffmpeg",      "-nostdin", "-loglevel",  "error",   "-progress",   progress.string(),
      "-f",          "x11grab",  "-framerate", "60",      "-video_size", "1920x1080",
      "-draw_mouse", "0",        "-i",         display,   "-t",          length,
      "-c:v",        "libx264",  "-preset",    preset,    "-tune",       "zerolatency",
      "-bf",         "0",        "-g",         "60",      "-b:v",        "4500k",
      "-threads",    "2",        "-pix_fmt",   "yuv420p", file.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Result r;
  pid_t pid = 0;
  const auto begin = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  r.cpuPerSecond = cpuSeconds(usage) / seconds;
  std::ifstream in(progress);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("frame=", 0) == 0) r.frames = std::stod(line.substr(6));
    if (line.rfind("drop_frames=", 0) == 0) r.dropped = std::stod(line.substr(12));
  }
  return r;
}

void recordScreen(benchmark::State& state, bool moving) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X display: run under scripts/with-test-env.sh");
    return;
  }
  const auto folder = std::filesystem::temp_directory_path() / "quendix-screen-bench";
  std::filesystem::create_directories(folder);
  Result ours, ffmpeg;
  for (auto _ : state) {
    pid_t animator = moving ? startMovingScreen() : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ours = recordOurs(folder);
    ffmpeg = recordWithFfmpeg(folder);
    stopChild(animator);
  }
  state.counters["ours_cpu_per_s"] = ours.cpuPerSecond;
  state.counters["ffmpeg_cpu_per_s"] = ffmpeg.cpuPerSecond;
  state.counters["cpu_ratio"] =
      ffmpeg.cpuPerSecond > 0 ? ours.cpuPerSecond / ffmpeg.cpuPerSecond : 0;
  state.counters["ours_frames"] = ours.frames;
  state.counters["ffmpeg_frames"] = ffmpeg.frames;
  state.counters["ours_dropped"] = ours.dropped;
  state.counters["ffmpeg_dropped"] = ffmpeg.dropped;
  state.counters["ours_dropped_writer"] = ours.writerDropped;
  state.counters["ours_dropped_backlog"] = ours.backlogDropped;
  state.counters["ours_no_buffer"] = ours.noBuffer;
  std::filesystem::remove_all(folder);
}

void BM_RecordStillScreen1080p(benchmark::State& state) {
  recordScreen(state, false);
}
void BM_RecordMovingScreen1080p(benchmark::State& state) {
  recordScreen(state, true);
}

BENCHMARK(BM_RecordStillScreen1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RecordMovingScreen1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quendix
