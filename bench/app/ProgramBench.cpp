// The whole program recording the way a user records, against ffmpeg
// recording the same screen and the same two PulseAudio inputs into an MP4
// with AAC in the same run; and the program's launch to its status item.
//
// Ours: the built program and the local service as scripts/run.sh starts
// them, signed in, with a microphone (a PulseAudio source that plays a tone)
// and the system audio (a tone into the default output), the companion
// video, the time-line and the live upload. Hot keys start each recording
// (the open-recorder key, pressed twice) and end it (the complete-recording
// key); the editor link reaches a stand-in browser. The screen shows moving
// content drawn by screen_bench_content in a process of its own, a new
// picture at every 60 Hz slot.
// ffmpeg: x11grab at 60 frames a second, x264 set up as our writer is, in
// the same fragmented MP4 as ours; beside it a second ffmpeg records the two
// PulseAudio inputs with AAC (their CPU added up, their memory summed at
// each moment).
//
// Run under the test environment, holding the road lock (port 8787):
//   flock /tmp/quendix-road.lock bash scripts/with-test-env.sh
//     build/<dir>/bench/app/program_bench
// Knobs: QUENDIX_BENCH_ROUNDS (3) rounds of QUENDIX_BENCH_SECONDS (10) for
// each recorder, alternating which goes first; QUENDIX_BENCH_RECORDINGS (10)
// successive recordings of QUENDIX_BENCH_SHORT_SECONDS (3) in one process,
// each followed or preceded by ffmpeg's of the same length;
// QUENDIX_BENCH_LAUNCHES (5) launches with a tray host and as many without,
// alternating. Every round is also printed on standard error with the load
// average it ran at, and each benchmark ends with a table of its figures
// (min, median, max over its rounds); the program's log of each round is
// kept in the bench folder (program-round-<n>.log, program-successive.log).
//
// Memory is read from /proc/<pid>/smaps_rollup every 100 ms while a
// recorder runs (ffmpeg's two processes summed at the same moment), the
// peak kept: PSS (a shared page counted once over all processes mapping it)
// and private pages (mapped by this process alone); RSS beside them counts
// every shared library in full in each process.
//
// Figures (ours / ffmpeg ratios per round):
//   cpu_per_s            CPU seconds per recorded second (ours: from the
//                        start of recording to the editor link, the finish
//                        and the upload included)
//   pss_MB, private_MB, rss_MB   peak memory of a fresh process per round;
//                        BM_SuccessiveRecordings: over the whole life of one
//                        process (life_*) and per recording
//   distinct             distinct pictures of the main video as stored on the
//                        service, of ffmpeg's file
//   missed_slots         60 Hz slots between the first and last frame of the
//                        stored file that no frame was stored for (gaps of
//                        more than 1.5 intervals); ffmpeg's file keeps a
//                        steady rate, so its misses are repeated frames
//   no_new_picture_pct   slots of the stored file without a new picture
//                        (missed, repeated or unchanged), of all slots
//   counted_drops        ours: the program's own count (encoder drops,
//                        drops before the writer, screen changes not
//                        captured); ffmpeg: its drop_frames
//   stop_to_link_s       the complete key to the editor link
//   tray_icon_drawn_s    program start to the icon's pixels in the tray
//                        (trayer running); tray_icon_embedded_s to the icon's
//                        window mapped inside the tray
//   status_window_drawn_s  program start to the fallback window's pixels at
//                        the top right (no tray host)
//   *_cpu_s              the program's CPU seconds (user and system) when its
//                        item was drawn: what the launch takes on an idle
//                        machine, less its waits for the X server, the
//                        keyring and the sound server

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/RoadSupport.h"
#include "support/ProcessMemory.h"
#include "support/RecordingBench.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::distinctFrames;
using bench::FrameSlots;
using bench::Memory;
using bench::MemorySampler;
using bench::ratio;
using road::run;
using road::visibleWindow;

constexpr const char* kMicrophone = "quendix_bench_mic";
constexpr double kFrameInterval = 1.0 / 60;
constexpr auto kMemoryPeriod = 100ms;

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

// The one-minute load average.
double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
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

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The sum of the numbers that follow `prefix` on the log's lines (with
// `suffix` on the line when given).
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

// The main video's frames the program itself counts as lost: at the
// encoder, before the writer, and screen changes it never grabbed.
double countedDrops(const std::string& log) {
  return summed(log, "  - Encoder dropped frames: ") +
         summed(log, "[STREAM_OUTPUT] ", "frames dropped before the writer") +
         summed(log, "[STREAM_OUTPUT] ", "screen changes not captured");
}

std::filesystem::path benchFolder() {
  return std::filesystem::temp_directory_path() / "quendix-program-bench";
}

// Figures by name in the order first given, each a value per round; at the
// end min/median/max as counters and as a table on standard error.
class Figures {
 public:
  void add(const std::string& name, double value) {
    for (auto& [n, values] : figures_)
      if (n == name) {
        values.push_back(value);
        return;
      }
    figures_.push_back({name, {value}});
  }
  std::vector<double> values(const std::string& name) const {
    for (const auto& [n, values] : figures_)
      if (n == name) return values;
    return {};
  }
  void report(benchmark::State& state, const std::string& title) const {
    std::fprintf(stderr, "\n%s\n%-28s %10s %10s %10s %4s\n", title.c_str(), "figure", "min",
                 "median", "max", "n");
    for (const auto& [name, values] : figures_) {
      bench::setSpread(state, name, values);
      const auto s = bench::spread(values);
      std::fprintf(stderr, "%-28s %10.3f %10.3f %10.3f %4zu\n", name.c_str(), s.min, s.median,
                   s.max, values.size());
    }
  }

 private:
  std::vector<std::pair<std::string, std::vector<double>>> figures_;
};

// What one recording of either recorder gives.
struct Recording {
  bool ok = false;
  double cpuPerSecond = 0;
  Memory peak;
  double distinct = 0;
  FrameSlots slots;
  double counted = 0;
  double repeated = 0;  // ffmpeg's: frames repeated to keep the rate
  double stopToLink = 0;
  double load = 0;

  double noNewPicturePct() const {
    const double all = slots.frames + slots.missed;
    return all > 0 ? 100.0 * std::max(0.0, all - distinct) / all : 0;
  }
};

void readStoredVideo(Recording& r, const std::filesystem::path& file) {
  r.distinct = distinctFrames(file);
  r.slots = bench::frameSlots(bench::videoFrameTimes(file), kFrameInterval);
}

void addPair(Figures& f, const Recording& ours, const Recording& ffmpeg) {
  f.add("load_1m", (ours.load + ffmpeg.load) / 2);
  f.add("ours_cpu_per_s", ours.cpuPerSecond);
  f.add("ffmpeg_cpu_per_s", ffmpeg.cpuPerSecond);
  f.add("cpu_ratio", ratio(ours.cpuPerSecond, ffmpeg.cpuPerSecond));
  f.add("ours_pss_MB", ours.peak.pssMB);
  f.add("ffmpeg_pss_MB", ffmpeg.peak.pssMB);
  f.add("pss_ratio", ratio(ours.peak.pssMB, ffmpeg.peak.pssMB));
  f.add("ours_private_MB", ours.peak.privateMB);
  f.add("ffmpeg_private_MB", ffmpeg.peak.privateMB);
  f.add("private_ratio", ratio(ours.peak.privateMB, ffmpeg.peak.privateMB));
  f.add("ours_rss_MB", ours.peak.rssMB);
  f.add("ffmpeg_rss_MB", ffmpeg.peak.rssMB);
  f.add("ours_distinct", ours.distinct);
  f.add("ffmpeg_distinct", ffmpeg.distinct);
  f.add("distinct_ratio", ratio(ours.distinct, ffmpeg.distinct));
  f.add("ours_missed_slots", ours.slots.missed);
  f.add("ours_missed_slots_pct", 100 * ours.slots.missedShare());
  f.add("ours_largest_gap_s", ours.slots.largestGap);
  f.add("ours_counted_drops", ours.counted);
  f.add("ffmpeg_missed_slots", ffmpeg.slots.missed);
  f.add("ffmpeg_counted_drops", ffmpeg.counted);
  f.add("ffmpeg_repeated", ffmpeg.repeated);
  f.add("ours_no_new_picture_pct", ours.noNewPicturePct());
  f.add("ffmpeg_no_new_picture_pct", ffmpeg.noNewPicturePct());
  f.add("stop_to_link_s", ours.stopToLink);
}

void printPair(const char* what, int index, int length, const Recording& ours,
               const Recording& ffmpeg) {
  std::fprintf(stderr,
               "%s %d (%d s, load %.2f/%.2f): cpu/s ours %.3f ffmpeg %.3f; PSS MB ours %.0f "
               "ffmpeg %.0f; private MB ours %.0f ffmpeg %.0f; RSS MB ours %.0f ffmpeg %.0f; "
               "distinct ours %.0f ffmpeg %.0f; stored frames ours %d ffmpeg %d; missed slots "
               "ours %d (%.1f %%, largest gap %.3f s) ffmpeg %d; counted ours %.0f ffmpeg %.0f "
               "(repeated %.0f); stop to link %.2f s\n",
               what, index, length, ours.load, ffmpeg.load, ours.cpuPerSecond,
               ffmpeg.cpuPerSecond, ours.peak.pssMB, ffmpeg.peak.pssMB, ours.peak.privateMB,
               ffmpeg.peak.privateMB, ours.peak.rssMB, ffmpeg.peak.rssMB, ours.distinct,
               ffmpeg.distinct, ours.slots.frames, ffmpeg.slots.frames, ours.slots.missed,
               100 * ours.slots.missedShare(), ours.slots.largestGap, ffmpeg.slots.missed,
               ours.counted, ffmpeg.counted, ffmpeg.repeated, ours.stopToLink);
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

  // The service, the signed-in user and the settings; the program not yet.
  bool prepare() {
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
    return !HasFailure();
  }

  // Starts the program without waiting for anything.
  void spawn() {
    program = std::make_unique<road::Child>(std::vector<std::string>{QUENDIX_RECORDER}, env,
                                            scratch / "program.log");
  }

  bool launch() {
    if (!prepare()) return false;
    startProgram();
    if (HasFailure()) return false;
    return test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 20s);
  }

  // Starts a recording from the open-recorder key.
  bool startRecording() {
    logStart_ = log().size();
    storedBefore_ = storedFiles();
    const auto before = occurrences(log(), "→ recording");
    const auto started = [&] { return occurrences(log(), "→ recording") > before; };
    if (!visibleWindow("Quendix launcher")) {
      key("alt+shift+r");
      test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s);
    }
    key("alt+shift+r");
    return test::waitUntil(started, 30s);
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

  // The last recording's main video as stored: the largest object stored
  // since it started that has a video stream.
  std::filesystem::path mainVideo() const {
    std::filesystem::path best;
    std::uintmax_t largest = 0;
    for (const auto& file : storedFiles()) {
      if (storedBefore_.contains(file)) continue;
      std::error_code ignored;
      const auto size = std::filesystem::file_size(file, ignored);
      if (size <= largest) continue;
      if (run("ffprobe -v error -select_streams v -show_entries stream=index -of csv=p=0 '" +
              file.string() + "'")
              .empty())
        continue;
      largest = size;
      best = file;
    }
    return best;
  }

  // The log since the last recording started.
  std::string recordingLog() const {
    const auto text = log();
    return logStart_ < text.size() ? text.substr(logStart_) : std::string();
  }

  void quit() {
    if (program) program->stop();
    if (service) service->stop();
  }

  pid_t pid() const { return program->pid(); }
  bool running() const { return program && program->running(); }

 private:
  std::set<std::filesystem::path> storedFiles() const {
    std::set<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(scratch / "service", ignored))
      if (entry.is_regular_file() && entry.path().extension() == ".bin")
        files.insert(entry.path());
    return files;
  }
  std::filesystem::path opened() const { return scratch / "opened.txt"; }
  std::vector<double> openedLinks() const {
    std::ifstream in(opened());
    std::vector<double> at;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) at.push_back(std::atof(line.c_str()));
    return at;
  }

  std::size_t logStart_ = 0;
  std::set<std::filesystem::path> storedBefore_;
};

// One recording in a running program: CPU from the start of recording to
// the editor link, memory while it runs (in `memory`, a group following the
// program), the stored file.
Recording recordInProgram(Program& program, int length, const char* what) {
  Recording r;
  r.load = loadAverage();
  if (!program.startRecording()) {
    std::fprintf(stderr, "%s: no recording started\n%s", what, program.summary().c_str());
    return r;
  }
  const double cpuBefore = processCpuSeconds(program.pid());
  std::this_thread::sleep_for(std::chrono::seconds(length));
  const auto link = program.completeRecording();
  if (!link) {
    std::fprintf(stderr, "%s: no editor link\n%s", what, program.summary().c_str());
    return r;
  }
  r.cpuPerSecond = (processCpuSeconds(program.pid()) - cpuBefore) / length;
  r.stopToLink = *link;
  r.counted = countedDrops(program.recordingLog());
  readStoredVideo(r, program.mainVideo());
  r.ok = true;
  return r;
}

// A fresh program for one recording; its peak memory over its whole life.
Recording recordOurs(int length, int round, MemorySampler& sampler) {
  Program program;
  if (!program.launch()) {
    std::fprintf(stderr, "ours: the program did not come up\n%s", program.summary().c_str());
    return {};
  }
  const auto memory = sampler.follow({program.pid()});
  Recording r = recordInProgram(program, length, "ours");
  memory->sample();
  r.peak = memory->peak();
  program.quit();
  std::ofstream(benchFolder() / ("program-round-" + std::to_string(round) + ".log"))
      << program.log();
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
// the pair does the same work, so their CPU is added up and their memory
// summed at each moment.
Recording recordWithFfmpeg(int length, MemorySampler& sampler) {
  Recording r;
  r.load = loadAverage();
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
  const auto memory = sampler.follow({pids[0], pids[1]});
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
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  r.peak = memory->peak();
  r.cpuPerSecond = cpu / length;
  std::ifstream in(progress);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("drop_frames=", 0) == 0)
      r.counted = std::stod(line.substr(12));
    else if (line.rfind("dup_frames=", 0) == 0)
      r.repeated = std::stod(line.substr(11));
  readStoredVideo(r, file);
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

// A fresh program per round against ffmpeg, alternating which goes first.
void BM_ProgramAgainstFfmpeg(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const int length = envInt("QUENDIX_BENCH_SECONDS", 10);
  Figures figures;
  for (auto _ : state) {
    AudioInputs audio;
    if (!audio.ok()) {
      state.SkipWithError("the PulseAudio inputs could not be set up");
      return;
    }
    MovingContent content;
    MemorySampler sampler(kMemoryPeriod);
    for (int round = 0; round < envInt("QUENDIX_BENCH_ROUNDS", 3); ++round) {
      Recording ours, ffmpeg;
      if (round % 2 == 0) {
        ours = recordOurs(length, round, sampler);
        ffmpeg = recordWithFfmpeg(length, sampler);
      } else {
        ffmpeg = recordWithFfmpeg(length, sampler);
        ours = recordOurs(length, round, sampler);
      }
      printPair("round", round, length, ours, ffmpeg);
      if (ours.ok && ffmpeg.ok) addPair(figures, ours, ffmpeg);
    }
  }
  figures.report(state, "fresh program per round against ffmpeg (" + std::to_string(length) +
                            " s recordings)");
}

// Successive recordings in one running program, each beside an ffmpeg
// recording of the same length (the program idle meanwhile): memory per
// recording and over the program's whole life, and the PSS as each starts.
void BM_SuccessiveRecordings(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const int count = envInt("QUENDIX_BENCH_RECORDINGS", 10);
  const int length = envInt("QUENDIX_BENCH_SHORT_SECONDS", 3);
  Figures figures;
  std::vector<double> pssAtStart;
  Memory life;
  for (auto _ : state) {
    AudioInputs audio;
    MovingContent content;
    MemorySampler sampler(kMemoryPeriod);
    Program program;
    if (!program.launch()) {
      state.SkipWithError("the program did not come up");
      return;
    }
    const auto whole = sampler.follow({program.pid()});
    int done = 0;
    for (int i = 0; i < count; ++i) {
      Recording ffmpeg;
      if (i % 2 == 1) ffmpeg = recordWithFfmpeg(length, sampler);
      const auto atStart = bench::processMemory(program.pid());
      const auto memory = sampler.follow({program.pid()});
      Recording ours = recordInProgram(program, length, "recording");
      memory->sample();
      ours.peak = memory->peak();
      if (i % 2 == 0) ffmpeg = recordWithFfmpeg(length, sampler);
      printPair("recording", i + 1, length, ours, ffmpeg);
      if (!ours.ok) break;
      ++done;
      if (atStart) pssAtStart.push_back(atStart->pssMB);
      if (ffmpeg.ok) addPair(figures, ours, ffmpeg);
    }
    whole->sample();
    life = whole->peak();
    std::ofstream(benchFolder() / "program-successive.log") << program.log();
    if (done < count)
      std::fprintf(stderr, "stopped after %d recordings\n%s", done, program.summary().c_str());
    program.quit();
  }
  const double ffmpegPss = bench::spread(figures.values("ffmpeg_pss_MB")).median;
  const double ffmpegPrivate = bench::spread(figures.values("ffmpeg_private_MB")).median;
  state.counters["life_pss_MB"] = life.pssMB;
  state.counters["life_private_MB"] = life.privateMB;
  state.counters["life_rss_MB"] = life.rssMB;
  state.counters["life_pss_ratio"] = ratio(life.pssMB, ffmpegPss);
  state.counters["life_private_ratio"] = ratio(life.privateMB, ffmpegPrivate);
  for (std::size_t i = 0; i < pssAtStart.size(); ++i)
    state.counters["pss_start_MB_" + std::to_string(i + 1)] = pssAtStart[i];
  if (pssAtStart.size() >= 2) state.counters["pss_growth_MB"] = pssAtStart.back() - pssAtStart[1];
  figures.report(state, "successive recordings in one program (" + std::to_string(length) +
                            " s each), each against ffmpeg");
  std::fprintf(stderr,
               "whole life of the program: peak PSS %.1f MB (%.2fx ffmpeg's median), private "
               "%.1f MB (%.2fx), RSS %.1f MB; PSS at each start:",
               life.pssMB, ratio(life.pssMB, ffmpegPss), life.privateMB,
               ratio(life.privateMB, ffmpegPrivate), life.rssMB);
  for (const double pss : pssAtStart) std::fprintf(stderr, " %.1f", pss);
  std::fprintf(stderr, "\n");
}

// The screen's pixels read straight from the X server, and what the tray
// host holds.
class Display {
 public:
  Display() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  ~Display() {
    if (connection_) xcb_disconnect(connection_);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  bool ok() const { return screen_ != nullptr; }
  int width() const { return screen_->width_in_pixels; }

  // The rectangle's pixels as the screen shows them (32 bits each).
  std::vector<std::uint8_t> pixels(int x, int y, int w, int h) const {
    auto* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    if (!reply) return {};
    const auto* data = xcb_get_image_data(reply);
    std::vector<std::uint8_t> out(data, data + xcb_get_image_data_length(reply));
    free(reply);
    return out;
  }

  // Whether a tray host owns the tray selection of the first screen.
  bool trayHostRuns() const {
    const xcb_atom_t atom = internAtom("_NET_SYSTEM_TRAY_S0");
    auto* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
  }

  // The tray host's panel (trayer's window of class "panel", "trayer",
  // inside the window manager's frame); none when it does not show.
  std::optional<xcb_window_t> trayPanel() const { return panelBelow(screen_->root); }

  // Whether a window of the program (WM_CLASS "quendix-recorder") is
  // mapped inside the panel.
  bool programWindowIn(xcb_window_t panel) const {
    for (const xcb_window_t child : children(panel)) {
      if (wmClass(child).starts_with("quendix") && viewable(child)) return true;
      if (programWindowIn(child)) return true;
    }
    return false;
  }

 private:
  xcb_atom_t internAtom(const char* name) const {
    auto* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }
  std::vector<xcb_window_t> children(xcb_window_t window) const {
    auto* reply = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
    if (!reply) return {};
    const auto* first = xcb_query_tree_children(reply);
    std::vector<xcb_window_t> out(first, first + xcb_query_tree_children_length(reply));
    free(reply);
    return out;
  }
  std::string wmClass(xcb_window_t window) const {
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr);
    if (!reply) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return value;
  }
  bool viewable(xcb_window_t window) const {
    auto* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return mapped;
  }
  std::optional<xcb_window_t> panelBelow(xcb_window_t window) const {
    for (const xcb_window_t child : children(window)) {
      if (wmClass(child).starts_with(std::string("panel\0trayer", 12)) && viewable(child))
        return child;
      if (const auto found = panelBelow(child)) return found;
    }
    return std::nullopt;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

std::size_t differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4)
    if (std::memcmp(&a[i], &b[i], 3) != 0) ++n;
  return n;
}

struct Launch {
  bool ok = false;
  double drawn = 0;     // first picture that differs from the empty place
  double settled = 0;   // first picture equal to the one it keeps
  double embedded = 0;  // tray: the icon's window mapped in the tray
  double cpu = 0;       // the program's CPU seconds when it was drawn
  double load = 0;
};

// Starts the program and watches its status item's place at the top right
// of the screen: the tray host's panel (trayer at 200x24) or, without one,
// the corner where the fallback window shows (its 30 px and the margin).
Launch launchOnce(Display& display, bool tray) {
  Launch l;
  l.load = loadAverage();
  Program program;
  if (!program.prepare()) {
    std::fprintf(stderr, "launch: the service did not come up\n");
    return l;
  }
  constexpr int kWidth = 200;
  const int height = tray ? 24 : 34;
  const int x = display.width() - kWidth;
  const auto empty = display.pixels(x, 0, kWidth, height);
  const auto panel = tray ? display.trayPanel() : std::nullopt;
  if (tray && !panel) {
    std::fprintf(stderr, "launch: the tray host's panel is not on screen\n");
    return l;
  }
  const auto begin = Clock::now();
  program.spawn();
  std::vector<std::uint8_t> last = empty;
  double lastChange = 0;
  while (seconds(Clock::now() - begin) < 15 && program.running()) {
    const double t = seconds(Clock::now() - begin);
    const auto now = display.pixels(x, 0, kWidth, height);
    if (l.drawn == 0 && differingPixels(now, empty) >= 30) {
      l.drawn = t;
      l.cpu = processCpuSeconds(program.pid());
    }
    if (now != last) lastChange = t;
    last = now;
    if (panel && l.embedded == 0 && display.programWindowIn(*panel)) l.embedded = t;
    // Two seconds without a change after the item showed.
    if (l.drawn > 0 && (!tray || l.embedded > 0) && t - lastChange > 2) break;
    std::this_thread::sleep_for(5ms);
  }
  l.settled = lastChange;
  const bool fallbackShown = visibleWindow("quendix-status-item").has_value();
  l.ok = l.drawn > 0 && fallbackShown != tray;
  if (!l.ok)
    std::fprintf(stderr, "launch (%s): nothing drawn, or the %s\n%s",
                 tray ? "tray" : "no tray",
                 tray ? "fallback window shown" : "fallback window not shown",
                 program.summary().c_str());
  program.quit();
  return l;
}

// Program start to its status item: with a tray host running (its icon
// drawn in the tray) and without one (its own window), alternating; a
// fresh program, service and tray host for each.
void BM_LaunchToStatusItem(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const std::string trayer = run("command -v trayer");
  if (trayer.empty()) {
    state.SkipWithError("trayer is not installed");
    return;
  }
  Display display;
  if (!display.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  Figures figures;
  for (auto _ : state) {
    AudioInputs audio;
    const int launches = envInt("QUENDIX_BENCH_LAUNCHES", 5);
    for (int i = 0; i < 2 * launches; ++i) {
      const bool tray = i % 2 == 0;
      std::unique_ptr<road::Child> host;
      if (tray) {
        host = std::make_unique<road::Child>(
            std::vector<std::string>{trayer, "--edge", "top", "--align", "right", "--widthtype",
                                     "pixel", "--width", "200", "--height", "24"},
            std::vector<std::string>{}, benchFolder() / "trayer.log");
        if (!test::waitUntil(
                [&] { return display.trayHostRuns() && display.trayPanel().has_value(); }, 10s)) {
          state.SkipWithError("trayer did not take the tray");
          return;
        }
        // Its panel drawn before the empty place is taken.
        std::this_thread::sleep_for(300ms);
      }
      const Launch l = launchOnce(display, tray);
      std::fprintf(stderr,
                   "launch %d (%s, load %.2f): drawn %.3f s (%.2f CPU s), settled %.3f s, embedded "
                   "%.3f s\n",
                   i / 2, tray ? "tray" : "no tray", l.load, l.drawn, l.cpu, l.settled, l.embedded);
      if (host) host->stop();
      if (!test::waitUntil([&] { return !display.trayHostRuns(); }, 5s)) {
        state.SkipWithError("the tray host did not go away");
        return;
      }
      if (!l.ok) continue;
      figures.add(tray ? "tray_load_1m" : "window_load_1m", l.load);
      if (tray) {
        figures.add("tray_icon_drawn_s", l.drawn);
        figures.add("tray_icon_cpu_s", l.cpu);
        figures.add("tray_icon_embedded_s", l.embedded);
        figures.add("tray_icon_settled_s", l.settled);
      } else {
        figures.add("status_window_drawn_s", l.drawn);
        figures.add("status_window_cpu_s", l.cpu);
        figures.add("status_window_settled_s", l.settled);
      }
    }
  }
  figures.report(state, "launch to the status item");
}

BENCHMARK(BM_LaunchToStatusItem)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ProgramAgainstFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SuccessiveRecordings)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace quendix
