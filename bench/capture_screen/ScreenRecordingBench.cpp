// Cost of recording the screen: our capture -> stream output -> FFmpeg writer
// path against `ffmpeg -f x11grab` on the same display in the same run, with
// FFmpeg set up as our writer is (x264 veryfast, zerolatency, no B-frames,
// GOP 60, 4500k average with a 9000k cap over a 9000k buffer, 2 threads,
// a fragmented MP4 with a fragment every half second).
//
// Content, drawn by screen_bench_content in a process of its own: a still
// full screen; a full screen of FFmpeg test patterns scrolling through
// MIT-SHM at 60 frames a second; an 800x480 terminal-like area scrolling a
// line 10 times a second over a still full screen. Each case runs idle and
// with every core kept busy by a spinning process (argument 1), for several
// rounds with the two recorders alternating in order.
//
// Run under the test environment (it needs an X display at 1920x1080):
//   scripts/with-test-env.sh build/<dir>/bench/capture_screen/screen_recording_bench
// QUENDIX_BENCH_ROUNDS (3) and QUENDIX_BENCH_SECONDS (10) set the rounds per
// case and the length of each recording. Every round is also printed on
// standard error, with our CPU by thread.
//
// Counters per case (ratios are ours / ffmpeg, per round: min, median, max):
//   cpu_ratio_*        CPU seconds per recorded second
//   distinct_ratio_*   distinct frames, counted by decoding both files
//   ours_cpu_per_s, ffmpeg_cpu_per_s, ours_distinct, ffmpeg_distinct  medians
//   ours_dropped       frames lost over all rounds (writer-side drops,
//                      writer-queue backlog, pictures not grabbed for want
//                      of a free buffer)
//
// The kill run (SIGKILL at 20 random moments, moving and still screens) is
// kill-run.sh next to this file.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "capture/screen/RecordingPipeline.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"
#include "platform/screen_capture/linux/X11CaptureStream.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "support/RecordingBench.h"

extern char** environ;

namespace quendix {
namespace {

using bench::distinctFrames;
using bench::setSpread;
using bench::spread;

double cpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
         r.ru_stime.tv_usec / 1e6;
}

double processCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpuSeconds(r);
}

enum class Content { still, moving, smallArea };

const char* contentName(Content c) {
  switch (c) {
    case Content::still:
      return "still";
    case Content::moving:
      return "moving";
    case Content::smallArea:
      return "small";
  }
  return "";
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// Rounds per case and seconds per recording.
int rounds() {
  return envInt("QUENDIX_BENCH_ROUNDS", 3);
}
int recordingSeconds() {
  return envInt("QUENDIX_BENCH_SECONDS", 10);
}

std::filesystem::path benchFolder() {
  return std::filesystem::temp_directory_path() / "quendix-screen-bench";
}

// FFmpeg's own test patterns, 1920x1080 BGR0 one after the other: detailed,
// colourful content that is hard to encode when it scrolls.
std::filesystem::path patternsFile(int& count) {
  static const char* kSources[] = {"testsrc2=s=1920x1080", "smptehdbars=s=1920x1080",
                                   "mandelbrot=s=1920x1080", "rgbtestsrc=s=1920x1080",
                                   "testsrc=s=1920x1080"};
  count = static_cast<int>(std::size(kSources));
  const auto file = benchFolder() / "patterns.bgr0";
  if (std::filesystem::exists(file)) return file;
  std::filesystem::remove(file.string() + ".part");
  for (const char* source : kSources) {
    std::string cmd = std::string("ffmpeg -nostdin -v error -f lavfi -i ") + source +
                      " -frames:v 1 -f rawvideo -pix_fmt bgr0 - >> '" + file.string() + ".part'";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  std::filesystem::rename(file.string() + ".part", file);
  return file;
}

pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

std::string contentProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screen_bench_content")
      .string();
}

pid_t startContent(Content content) {
  int count = 0;
  const auto patterns = patternsFile(count);
  if (patterns.empty()) return 0;
  return spawn({contentProgram(), contentName(content), patterns.string(), std::to_string(count)});
}

// One busy process per core: the machine kept busy beside the recording.
std::vector<pid_t> startLoad() {
  std::vector<pid_t> pids;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    pids.push_back(spawn({contentProgram(), "load"}));
  }
  return pids;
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
  double distinct = 0;
  double dropped = 0;
  // Ours, by cause.
  double writerDropped = 0;   // not ready within 200 ms, caps, append failures
  double backlogDropped = 0;  // six samples already waiting for the writer queue
  double noBuffer = 0;        // every capture buffer held downstream
};

// CPU seconds of each live thread of this process, by kernel name (queues
// name their threads), summed over threads of the same name.
std::map<std::string, double> threadCpuSeconds() {
  std::map<std::string, double> out;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream commFile(task.path() / "comm");
    std::string comm;
    std::getline(commFile, comm);
    std::ifstream statFile(task.path() / "stat");
    std::string stat;
    std::getline(statFile, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) {
        stime = std::stod(field);
        break;
      }
    }
    out[comm] += (utime + stime) / tick;
  }
  return out;
}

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
  const auto length = std::chrono::seconds(recordingSeconds());
  std::filesystem::remove(file);
  Result r;
  const double cpuBefore = processCpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  {
    test::RecordingPipeline pipeline(provider, file);
    if (!pipeline.start()) return r;
    std::this_thread::sleep_for(length);
    auto snapshot = pipeline.output().snapshot();
    // Where the time goes, thread by thread (threads that ended are missing).
    std::string perThread;
    for (const auto& [name, seconds] : threadCpuSeconds()) {
      if (seconds >= 0.01) perThread += " " + name + "=" + std::to_string(seconds).substr(0, 5);
    }
    std::fprintf(stderr, "  ours by thread (CPU s):%s\n", perThread.c_str());
    auto stats = static_cast<x11::X11CaptureStream&>(pipeline.stream()).statistics();
    pipeline.stop();
    r.frames = static_cast<double>(snapshot.totalFramesWritten);
    r.writerDropped = snapshot.droppedFrameCount;
    r.backlogDropped = snapshot.upstreamDrops;
    r.noBuffer = static_cast<double>(stats.skippedNoBuffer);
    r.dropped = r.writerDropped + r.backlogDropped + r.noBuffer;
  }
  (void)begin;
  // Per recorded second, start and finish included, as for ffmpeg below.
  r.cpuPerSecond = (processCpuSeconds() - cpuBefore) / static_cast<double>(length.count());
  r.distinct = distinctFrames(file);
  return r;
}

Result recordWithFfmpeg(const std::filesystem::path& folder) {
  const auto file = folder / "ffmpeg.mp4";
  const auto progress = folder / "ffmpeg-progress.txt";
  std::filesystem::remove(file);
  std::string display = std::getenv("DISPLAY");
  std::string preset = FfmpegAssetWriter::Options().x264Preset;
  std::string length = std::to_string(recordingSeconds());
  std::vector<std::string> args = {
      "ffmpeg",      "-nostdin", "-loglevel",  "error",  "-progress",   progress.string(),
      "-f",          "x11grab",  "-framerate", "60",     "-video_size", "1920x1080",
      "-draw_mouse", "0",        "-i",         display,  "-t",          length,
      "-c:v",        "libx264",  "-preset",    preset,   "-tune",       "zerolatency",
      "-bf",         "0",        "-g",         "60",     "-b:v",        "4500k",
      "-maxrate",    "9000k",    "-bufsize",   "9000k",  "-forced-idr", "1",
      "-threads",    "2",        "-pix_fmt",   "yuv420p"};
  // The same fragmented file as ours: an empty movie box up front and a
  // fragment every half second.
  for (const char* option :
       {"-movflags", "+empty_moov+default_base_moof", "-frag_duration", "500000"})
    args.emplace_back(option);
  args.push_back(file.string());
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
  (void)seconds;
  r.cpuPerSecond = cpuSeconds(usage) / recordingSeconds();
  std::ifstream in(progress);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("frame=", 0) == 0) r.frames = std::stod(line.substr(6));
    if (line.rfind("drop_frames=", 0) == 0) r.dropped = std::stod(line.substr(12));
  }
  r.distinct = distinctFrames(file);
  return r;
}

// Several rounds, the order of the two recorders alternating, on the same
// content; ratios are ours / ffmpeg per round.
void recordScreen(benchmark::State& state, Content content, bool loaded) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X display: run under scripts/with-test-env.sh");
    return;
  }
  const auto folder = benchFolder();
  std::filesystem::create_directories(folder);
  std::vector<double> cpuRatio, distinctRatio, oursCpu, ffmpegCpu, oursDistinct, ffmpegDistinct;
  double oursDropped = 0;
  for (auto _ : state) {
    pid_t drawer = startContent(content);
    std::vector<pid_t> load = loaded ? startLoad() : std::vector<pid_t>{};
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    for (int round = 0; round < rounds(); ++round) {
      Result ours, ffmpeg;
      if (round % 2 == 0) {
        ours = recordOurs(folder);
        ffmpeg = recordWithFfmpeg(folder);
      } else {
        ffmpeg = recordWithFfmpeg(folder);
        ours = recordOurs(folder);
      }
      cpuRatio.push_back(ffmpeg.cpuPerSecond > 0 ? ours.cpuPerSecond / ffmpeg.cpuPerSecond : 0);
      distinctRatio.push_back(ffmpeg.distinct > 0 ? ours.distinct / ffmpeg.distinct : 0);
      oursCpu.push_back(ours.cpuPerSecond);
      ffmpegCpu.push_back(ffmpeg.cpuPerSecond);
      oursDistinct.push_back(ours.distinct);
      ffmpegDistinct.push_back(ffmpeg.distinct);
      oursDropped += ours.dropped;
      std::fprintf(stderr,
                   "%s%s round %d: cpu/s ours %.3f ffmpeg %.3f (x%.2f); distinct ours %.0f "
                   "ffmpeg %.0f; frames ours %.0f ffmpeg %.0f; dropped ours %.0f (writer %.0f, "
                   "backlog %.0f, no buffer %.0f) ffmpeg %.0f\n",
                   contentName(content), loaded ? " loaded" : "", round, ours.cpuPerSecond,
                   ffmpeg.cpuPerSecond, cpuRatio.back(), ours.distinct, ffmpeg.distinct,
                   ours.frames, ffmpeg.frames, ours.dropped, ours.writerDropped,
                   ours.backlogDropped, ours.noBuffer, ffmpeg.dropped);
    }
    for (pid_t p : load) stopChild(p);
    stopChild(drawer);
  }
  setSpread(state, "cpu_ratio", cpuRatio);
  setSpread(state, "distinct_ratio", distinctRatio);
  state.counters["ours_cpu_per_s"] = spread(oursCpu).median;
  state.counters["ffmpeg_cpu_per_s"] = spread(ffmpegCpu).median;
  state.counters["ours_distinct"] = spread(oursDistinct).median;
  state.counters["ffmpeg_distinct"] = spread(ffmpegDistinct).median;
  state.counters["ours_dropped"] = oursDropped;
}

void BM_RecordMovingScreen1080p(benchmark::State& state) {
  recordScreen(state, Content::moving, state.range(0) != 0);
}
void BM_RecordStillScreen1080p(benchmark::State& state) {
  recordScreen(state, Content::still, state.range(0) != 0);
}
void BM_RecordSmallArea1080p(benchmark::State& state) {
  recordScreen(state, Content::smallArea, state.range(0) != 0);
}

// Argument: 0 idle, 1 with every core kept busy beside the recording.
BENCHMARK(BM_RecordMovingScreen1080p)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_RecordStillScreen1080p)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_RecordSmallArea1080p)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace quendix
