// The whole program recording the way a user records, against ffmpeg
// recording the same screen and the same two PulseAudio inputs into an MP4
// with AAC in the same run.
//
// Ours: the built program and the local service as scripts/run.sh starts
// them, signed in, with a microphone (a PulseAudio source that plays a tone)
// and the system audio (a tone into the default output), the companion
// video, the time-line and the live upload. Hot keys start each recording
// (the open-recorder key, pressed twice) and end it (the complete-recording
// key); the editor link reaches a stand-in browser. The screen shows moving
// content drawn by screen_bench_content in a process of its own.
// ffmpeg: x11grab at 60 frames a second, x264 set up as our writer is, in
// the same fragmented MP4 as ours; beside it a second ffmpeg records the two
// PulseAudio inputs with AAC (CPU and peak memory of the two added up).
//
// Run under the test environment, holding the road lock (port 8787):
//   flock /tmp/quendix-road.lock bash scripts/with-test-env.sh
//     build/<dir>/bench/app/program_bench
// QUENDIX_BENCH_ROUNDS (3) rounds of QUENDIX_BENCH_SECONDS (10) for each of
// the two recorders, alternating in order; QUENDIX_BENCH_RECORDINGS (10)
// successive recordings of QUENDIX_BENCH_SHORT_SECONDS (3) in one process.
// Every round is also printed on standard error; the program's log of each
// is kept in the bench folder (program-round-<n>.log, program-successive.log).
//
// Counters (ratios are ours / ffmpeg, per round: min, median, max):
//   cpu_ratio_*        CPU seconds per recorded second (ours: from the start
//                      of recording to the editor link, the finish and the
//                      upload included)
//   rss_ratio_*        peak resident memory
//   distinct_ratio_*   distinct frames of the main video as stored on the
//                      service, of ffmpeg's file
//   ours_dropped, ffmpeg_dropped   frames lost over all rounds
//   stop_to_link_s_*   the complete key to the editor link
//   launch_to_tray_s_* program start to its status item on screen
//   rss_start_MB_<n>   resident memory as the n-th recording of one process
//                      starts; rss_growth_MB from the second to the last

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/RoadSupport.h"
#include "support/RecordingBench.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::distinctFrames;
using bench::ratio;
using bench::setSpread;
using road::run;
using road::visibleWindow;

constexpr const char* kMicrophone = "quendix_bench_mic";

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double wallNow() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The process's CPU seconds so far (its own threads, not its children).
double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
    if (i == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in MB.
double statusMB(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
  return 0;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The sum of the numbers that follow `prefix` on the log's lines.
double summed(const std::string& log, const std::string& prefix, const std::string& suffix = "") {
  std::istringstream in(log);
  double total = 0;
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find(prefix);
    if (at == std::string::npos) continue;
    if (!suffix.empty() && line.find(suffix) == std::string::npos) continue;
    total += std::atof(line.c_str() + at + prefix.size());
  }
  return total;
}

std::filesystem::path benchFolder() {
  return std::filesystem::temp_directory_path() / "quendix-program-bench";
}

// The two inputs: a microphone that hears a tone, and a tone in the
// default output for the system audio. Unloaded when the run ends.
class AudioInputs {
 public:
  AudioInputs() {
    for (const std::string& args : std::vector<std::string>{
             "module-null-sink sink_name=quendix_bench_mic_sink",
             std::string("module-remap-source master=quendix_bench_mic_sink.monitor source_name=") +
                 kMicrophone,
             std::string("module-sine sink=quendix_bench_mic_sink frequency=440"),
             std::string("module-sine sink=@DEFAULT_SINK@ frequency=660")})
      modules_.push_back(run("pactl load-module " + args));
  }
  ~AudioInputs() {
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
      if (!it->empty()) run("pactl unload-module " + *it);
  }
  bool ok() const {
    for (const auto& m : modules_)
      if (m.empty()) return false;
    return true;
  }
  static std::string systemMonitor() { return run("pactl get-default-sink") + ".monitor"; }

 private:
  std::vector<std::string> modules_;
};

// Moving content on the whole screen, drawn by the screen benchmark's
// drawing program from FFmpeg's test patterns.
class MovingContent {
 public:
  MovingContent() {
    static const char* kSources[] = {"testsrc2=s=1920x1080", "smptehdbars=s=1920x1080",
                                     "mandelbrot=s=1920x1080", "rgbtestsrc=s=1920x1080",
                                     "testsrc=s=1920x1080"};
    const auto file = benchFolder() / "patterns.bgr0";
    if (!std::filesystem::exists(file)) {
      std::filesystem::remove(file.string() + ".part");
      for (const char* source : kSources)
        run(std::string("ffmpeg -nostdin -v error -f lavfi -i ") + source +
            " -frames:v 1 -f rawvideo -pix_fmt bgr0 - >> '" + file.string() + ".part'");
      std::filesystem::rename(file.string() + ".part", file);
    }
    std::vector<std::string> args = {QUENDIX_SCREEN_CONTENT, "moving", file.string(),
                                     std::to_string(std::size(kSources))};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    std::this_thread::sleep_for(700ms);
  }
  ~MovingContent() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
};

// The program and the local service in a scratch home, signed in, as the
// road tests start them; the browser is a stand-in that notes each link
// with the time it was asked to open it.
class Program : public road::RoadTest {
 public:
  void TestBody() override {}
  using RoadTest::log;
  using RoadTest::summary;

  bool launch() {
    SetUp();
    const auto bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s %s\\n' \"$(date +%s.%N)\" \"$1\" >> '"
                                    << opened().string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    startServiceSignedIn({{"recordingStartBeepEnabled", false},
                          {"countDownTimer", 0},
                          {"openRecordingWhenUploaded", true},
                          {"systemAudioEnabled", true},
                          {"SelectedMicrophoneSource", kMicrophone}});
    if (HasFailure()) return false;
    const auto begin = Clock::now();
    startProgram();
    if (HasFailure()) return false;
    launchToTray = seconds(Clock::now() - begin);
    return test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 20s);
  }

  // Starts a recording from the open-recorder key; answers the resident
  // memory as it started.
  std::optional<double> startRecording() {
    const auto before = occurrences(log(), "→ recording");
    const auto started = [&] { return occurrences(log(), "→ recording") > before; };
    if (!visibleWindow("Quendix launcher")) {
      key("alt+shift+r");
      test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s);
    }
    key("alt+shift+r");
    if (!test::waitUntil(started, 30s)) return std::nullopt;
    return statusMB(program->pid(), "VmRSS");
  }

  // Ends the recording with the complete key; answers the seconds from the
  // key to the editor link, or nothing when no link came.
  std::optional<double> completeRecording() {
    const auto links = openedLinks();
    const double stoppedAt = wallNow();
    key("alt+shift+s");
    if (!test::waitUntil([&] { return openedLinks().size() > links.size(); }, 120s))
      return std::nullopt;
    return openedLinks().back() - stoppedAt;
  }

  // The stored main video: the largest stored object with a video stream.
  std::filesystem::path mainVideo() const {
    std::filesystem::path best;
    std::uintmax_t largest = 0;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(scratch / "service", ignored)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
      if (entry.file_size() <= largest) continue;
      if (run("ffprobe -v error -select_streams v -show_entries stream=index -of csv=p=0 '" +
              entry.path().string() + "'")
              .empty())
        continue;
      largest = entry.file_size();
      best = entry.path();
    }
    return best;
  }

  // Frames lost inside the program: at the writer and before it.
  double dropped() const {
    const auto text = log();
    return summed(text, "  - Encoder dropped frames: ") +
           summed(text, "[STREAM_OUTPUT] ", "frames dropped before the writer");
  }

  void quit() {
    if (program) program->stop();
    if (service) service->stop();
  }

  pid_t pid() const { return program->pid(); }
  double launchToTray = 0;

 private:
  std::filesystem::path opened() const { return scratch / "opened.txt"; }
  std::vector<double> openedLinks() const {
    std::ifstream in(opened());
    std::vector<double> at;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) at.push_back(std::atof(line.c_str()));
    return at;
  }
};

struct Round {
  double cpuPerSecond = 0;
  double peakMB = 0;
  double distinct = 0;
  double dropped = 0;
  // ffmpeg's: frames repeated to keep the rate when grabbing fell behind.
  double duplicated = 0;
  double stopToLink = 0;
  double launchToTray = 0;
  bool ok = false;
};

Round recordOurs(int length, int round) {
  Round r;
  Program program;
  if (!program.launch()) {
    std::fprintf(stderr, "ours: the program did not come up\n%s", program.summary().c_str());
    return r;
  }
  r.launchToTray = program.launchToTray;
  if (!program.startRecording()) {
    std::fprintf(stderr, "ours: no recording started\n%s", program.summary().c_str());
    return r;
  }
  const double cpuBefore = processCpuSeconds(program.pid());
  std::this_thread::sleep_for(std::chrono::seconds(length));
  const auto link = program.completeRecording();
  if (!link) {
    std::fprintf(stderr, "ours: no editor link\n%s", program.summary().c_str());
    return r;
  }
  r.cpuPerSecond = (processCpuSeconds(program.pid()) - cpuBefore) / length;
  r.peakMB = statusMB(program.pid(), "VmHWM");
  r.stopToLink = *link;
  r.dropped = program.dropped();
  r.distinct = distinctFrames(program.mainVideo());
  program.quit();
  std::ofstream(benchFolder() / ("program-round-" + std::to_string(round) + ".log"))
      << program.log();
  r.ok = true;
  return r;
}

// One ffmpeg process; its pid, or 0 when it could not start.
pid_t spawnFfmpeg(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// Two ffmpeg processes at once, the screen into one file and the two inputs
// into another: ffmpeg 5.1 with PulseAudio inputs beside x11grab in one
// process grabbed 3-12 distinct pictures a second here (its grab thread
// waits for the main loop that serves the audio), against 54 without them;
// the pair does the same work, so their CPU and memory are added up.
Round recordWithFfmpeg(int length) {
  Round r;
  const auto file = benchFolder() / "ffmpeg.mp4";
  const auto audioFile = benchFolder() / "ffmpeg-audio.mp4";
  const auto progress = benchFolder() / "ffmpeg-progress.txt";
  for (const auto& f : {file, audioFile, progress}) std::filesystem::remove(f);
  const std::string seconds = std::to_string(length);
  const std::string fragments[] = {"-movflags", "+empty_moov+default_base_moof", "-frag_duration",
                                   "500000"};
  std::vector<std::string> video = {"ffmpeg",      "-nostdin",
                                    "-loglevel",   "error",
                                    "-progress",   progress.string(),
                                    "-f",          "x11grab",
                                    "-framerate",  "60",
                                    "-video_size", "1920x1080",
                                    "-draw_mouse", "0",
                                    "-i",          std::getenv("DISPLAY"),
                                    "-t",          seconds,
                                    "-c:v",        "libx264",
                                    "-preset",     "veryfast",
                                    "-tune",       "zerolatency",
                                    "-bf",         "0",
                                    "-g",          "60",
                                    "-b:v",        "4500k",
                                    "-maxrate",    "9000k",
                                    "-bufsize",    "9000k",
                                    "-threads",    "2",
                                    "-pix_fmt",    "yuv420p"};
  std::vector<std::string> audio = {"ffmpeg", "-nostdin", "-loglevel", "error",
                                    "-f",     "pulse",    "-i",        kMicrophone,
                                    "-f",     "pulse",    "-i",        AudioInputs::systemMonitor(),
                                    "-map",   "0:a",      "-map",      "1:a",
                                    "-t",     seconds,    "-c:a",      "aac"};
  for (auto* args : {&video, &audio})
    args->insert(args->end(), std::begin(fragments), std::end(fragments));
  video.push_back(file.string());
  audio.push_back(audioFile.string());
  const pid_t pids[] = {spawnFfmpeg(video), spawnFfmpeg(audio)};
  bool ok = true;
  double cpu = 0;
  for (const pid_t pid : pids) {
    if (pid == 0) {
      ok = false;
      continue;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    cpu += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
    r.peakMB += static_cast<double>(usage.ru_maxrss) / 1024.0;
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  r.cpuPerSecond = cpu / length;
  std::ifstream in(progress);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("drop_frames=", 0) == 0)
      r.dropped = std::stod(line.substr(12));
    else if (line.rfind("dup_frames=", 0) == 0)
      r.duplicated = std::stod(line.substr(11));
  r.distinct = distinctFrames(file);
  r.ok = ok;
  return r;
}

bool readyToRecord(benchmark::State& state) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    state.SkipWithError("run under scripts/with-test-env.sh (holding /tmp/quendix-road.lock)");
    return false;
  }
  std::filesystem::create_directories(benchFolder());
  return true;
}

void BM_ProgramAgainstFfmpeg(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const int length = envInt("QUENDIX_BENCH_SECONDS", 10);
  std::vector<double> cpu, rss, distinct, stopToLink, launch, oursCpu, ffmpegCpu, oursRss,
      ffmpegRss;
  double oursDropped = 0, ffmpegDropped = 0;
  for (auto _ : state) {
    AudioInputs audio;
    if (!audio.ok()) {
      state.SkipWithError("the PulseAudio inputs could not be set up");
      return;
    }
    MovingContent content;
    for (int round = 0; round < envInt("QUENDIX_BENCH_ROUNDS", 3); ++round) {
      Round ours, ffmpeg;
      if (round % 2 == 0) {
        ours = recordOurs(length, round);
        ffmpeg = recordWithFfmpeg(length);
      } else {
        ffmpeg = recordWithFfmpeg(length);
        ours = recordOurs(length, round);
      }
      std::fprintf(stderr,
                   "round %d (%d s): cpu/s ours %.3f ffmpeg %.3f; peak MB ours %.0f ffmpeg %.0f; "
                   "distinct ours %.0f ffmpeg %.0f; dropped ours %.0f ffmpeg %.0f (repeated %.0f); "
                   "stop to link %.2f s; launch to tray %.2f s; load %s\n",
                   round, length, ours.cpuPerSecond, ffmpeg.cpuPerSecond, ours.peakMB,
                   ffmpeg.peakMB, ours.distinct, ffmpeg.distinct, ours.dropped, ffmpeg.dropped,
                   ffmpeg.duplicated, ours.stopToLink, ours.launchToTray,
                   run("cut -d' ' -f1-3 /proc/loadavg").c_str());
      if (!ours.ok || !ffmpeg.ok) continue;
      cpu.push_back(ratio(ours.cpuPerSecond, ffmpeg.cpuPerSecond));
      rss.push_back(ratio(ours.peakMB, ffmpeg.peakMB));
      distinct.push_back(ratio(ours.distinct, ffmpeg.distinct));
      oursCpu.push_back(ours.cpuPerSecond);
      ffmpegCpu.push_back(ffmpeg.cpuPerSecond);
      oursRss.push_back(ours.peakMB);
      ffmpegRss.push_back(ffmpeg.peakMB);
      stopToLink.push_back(ours.stopToLink);
      launch.push_back(ours.launchToTray);
      oursDropped += ours.dropped;
      ffmpegDropped += ffmpeg.dropped;
    }
  }
  if (cpu.empty()) {
    state.SkipWithError("no round completed");
    return;
  }
  setSpread(state, "cpu_ratio", cpu);
  setSpread(state, "rss_ratio", rss);
  setSpread(state, "distinct_ratio", distinct);
  setSpread(state, "stop_to_link_s", stopToLink);
  setSpread(state, "launch_to_tray_s", launch);
  state.counters["ours_cpu_per_s"] = bench::spread(oursCpu).median;
  state.counters["ffmpeg_cpu_per_s"] = bench::spread(ffmpegCpu).median;
  state.counters["ours_peak_MB"] = bench::spread(oursRss).median;
  state.counters["ffmpeg_peak_MB"] = bench::spread(ffmpegRss).median;
  state.counters["ours_dropped"] = oursDropped;
  state.counters["ffmpeg_dropped"] = ffmpegDropped;
}

// Successive recordings in one running program: the resident memory as
// each starts.
void BM_SuccessiveRecordings(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const int count = envInt("QUENDIX_BENCH_RECORDINGS", 10);
  const int length = envInt("QUENDIX_BENCH_SHORT_SECONDS", 3);
  std::vector<double> atStart;
  std::vector<double> stopToLink;
  for (auto _ : state) {
    AudioInputs audio;
    MovingContent content;
    Program program;
    if (!program.launch()) {
      state.SkipWithError("the program did not come up");
      return;
    }
    for (int i = 0; i < count; ++i) {
      const auto rss = program.startRecording();
      if (!rss) break;
      std::this_thread::sleep_for(std::chrono::seconds(length));
      const auto link = program.completeRecording();
      if (!link) break;
      atStart.push_back(*rss);
      stopToLink.push_back(*link);
      std::fprintf(stderr,
                   "recording %d: RSS at start %.1f MB, peak %.1f MB, stop to link %.2f s\n", i + 1,
                   *rss, statusMB(program.pid(), "VmHWM"), *link);
    }
    std::ofstream(benchFolder() / "program-successive.log") << program.log();
    if (static_cast<int>(atStart.size()) < count)
      std::fprintf(stderr, "stopped after %zu recordings\n%s", atStart.size(),
                   program.summary().c_str());
    program.quit();
  }
  for (std::size_t i = 0; i < atStart.size(); ++i)
    state.counters["rss_start_MB_" + std::to_string(i + 1)] = atStart[i];
  if (atStart.size() >= 2) state.counters["rss_growth_MB"] = atStart.back() - atStart[1];
  setSpread(state, "stop_to_link_s", stopToLink);
}

BENCHMARK(BM_ProgramAgainstFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SuccessiveRecordings)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quendix
