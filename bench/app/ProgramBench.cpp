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
// each moment). The peer that does the program's work also writes the
// companion video from the same grab with the program's companion settings
// (ffmpeg_*); the one with the main video alone stands beside it
// (ffmpeg_main_*).
//
// Run under the test environment, holding the road lock (port 8787):
//   flock /tmp/quendix-road.lock bash scripts/with-test-env.sh
//     build/<dir>/bench/app/program_bench
// Where other runs take the port without the lock, a network namespace of
// its own (as root) keeps them apart; its route out lets the program see a
// network, without which it starts no recording:
//   unshare -n sh -c 'ip link add v0 type veth peer name v1 &&
//     ip addr add 10.99.0.1/24 dev v0 && ip link set v0 up &&
//     ip link set v1 up && ip link set lo up &&
//     ip route add default via 10.99.0.2 &&
//     bash scripts/with-test-env.sh build/<dir>/bench/app/program_bench'
// Knobs: QUENDIX_BENCH_ROUNDS (3) rounds of QUENDIX_BENCH_SECONDS (20) for
// each of the three recorders, each round starting with the next;
// QUENDIX_BENCH_RECORDINGS (10) successive recordings of
// QUENDIX_BENCH_SHORT_SECONDS (10) in one process, each followed or
// preceded by ffmpeg's of the same length; QUENDIX_BENCH_LAUNCHES (5)
// launches with a tray host and as many without, alternating;
// QUENDIX_BENCH_RECORDER another build of the program to measure (an
// earlier one, for a before-and-after run on the same machine). Every
// recording is also printed on standard error with the load average it ran
// at, and each benchmark ends with a table of its figures (min, median, max
// over its rounds); the program's log of each round is kept in the bench
// folder (program-round-<n>.log, program-successive.log).
//
// Memory is read from /proc/<pid>/smaps every 100 ms while a recorder runs
// (ffmpeg's two processes summed at the same moment), the peak of each
// figure kept (support/ProcessMemory.h). Anonymous memory and the footprint
// (private pages, the executable's pages and the X shared memory counted
// once) do not move with what else runs on the machine: they are the
// figures to compare. PSS and private pages stand beside them; they move as
// other processes map the same libraries or end.
//
// Figures (ours / ffmpeg ratios per round, against the peer with the
// companion video; *_ratio_main against the one without):
//   cpu_per_s            CPU seconds per recorded second (ours: from the
//                        start of recording to the editor link, the finish
//                        and the upload included; ffmpeg: from its first
//                        frame to its end)
//   anon_MB, footprint_MB (xshm_MB of it), pss_MB, private_MB, rss_MB
//                        peak memory of a fresh process per round;
//                        BM_SuccessiveRecordings: per recording, between
//                        recordings (idle_*) and over the whole life of one
//                        process (life_*), with the tenth recording's growth
//                        over the second (*_growth_MB)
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

struct MemoryFigure {
  const char* name;
  double Memory::*field;
  bool compared;  // with a ratio
};
constexpr MemoryFigure kMemoryFigures[] = {
    {"anon", &Memory::anonMB, true},       {"footprint", &Memory::footprintMB, true},
    {"xshm", &Memory::xShmMB, false},      {"pss", &Memory::pssMB, true},
    {"private", &Memory::privateMB, true}, {"rss", &Memory::rssMB, false}};

// One round's figures: ours against `peer`, ffmpeg doing the same work (the
// main and the companion video), and beside it `mainOnly`, ffmpeg with the
// main video alone, when it ran.
void addRound(Figures& f, const Recording& ours, const Recording& peer, const Recording* mainOnly) {
  f.add("load_1m", ours.load);
  f.add("ours_cpu_per_s", ours.cpuPerSecond);
  f.add("ffmpeg_cpu_per_s", peer.cpuPerSecond);
  if (mainOnly) f.add("ffmpeg_main_cpu_per_s", mainOnly->cpuPerSecond);
  f.add("cpu_ratio", ratio(ours.cpuPerSecond, peer.cpuPerSecond));
  for (const auto& [name, field, compared] : kMemoryFigures) {
    const std::string n = name;
    f.add("ours_" + n + "_MB", ours.peak.*field);
    f.add("ffmpeg_" + n + "_MB", peer.peak.*field);
    if (mainOnly) f.add("ffmpeg_main_" + n + "_MB", mainOnly->peak.*field);
    if (!compared) continue;
    f.add(n + "_ratio", ratio(ours.peak.*field, peer.peak.*field));
    if (mainOnly) f.add(n + "_ratio_main", ratio(ours.peak.*field, mainOnly->peak.*field));
  }
  f.add("ours_distinct", ours.distinct);
  f.add("ffmpeg_distinct", peer.distinct);
  f.add("distinct_ratio", ratio(ours.distinct, peer.distinct));
  f.add("ours_missed_slots", ours.slots.missed);
  f.add("ours_missed_slots_pct", 100 * ours.slots.missedShare());
  f.add("ours_largest_gap_s", ours.slots.largestGap);
  f.add("ours_counted_drops", ours.counted);
  f.add("ffmpeg_missed_slots", peer.slots.missed);
  f.add("ffmpeg_counted_drops", peer.counted);
  f.add("ffmpeg_repeated", peer.repeated);
  f.add("ours_no_new_picture_pct", ours.noNewPicturePct());
  f.add("ffmpeg_no_new_picture_pct", peer.noNewPicturePct());
  f.add("stop_to_link_s", ours.stopToLink);
}

void printRecording(const std::string& what, const char* who, int length, const Recording& r) {
  std::fprintf(stderr,
               "%s %s (%d s, load %.2f)%s: cpu/s %.3f; anon %.1f MB, footprint %.1f MB (X shm "
               "%.1f), PSS %.1f, private %.1f, RSS %.1f; distinct %.0f, stored frames %d, missed "
               "slots %d (%.1f %%, largest gap %.3f s), counted drops %.0f, repeated %.0f; stop "
               "to link %.2f s\n",
               what.c_str(), who, length, r.load, r.ok ? "" : " FAILED", r.cpuPerSecond,
               r.peak.anonMB, r.peak.footprintMB, r.peak.xShmMB, r.peak.pssMB, r.peak.privateMB,
               r.peak.rssMB, r.distinct, r.slots.frames, r.slots.missed,
               100 * r.slots.missedShare(), r.slots.largestGap, r.counted, r.repeated,
               r.stopToLink);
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
    program = std::make_unique<road::Child>(std::vector<std::string>{recorder()}, env,
                                            scratch / "program.log");
  }

  bool launch() {
    if (!prepare()) return false;
    spawn();
    if (!program->started() ||
        !test::waitUntil([&] { return visibleWindow("quendix-status-item").has_value(); }, 20s))
      return false;
    return test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 20s);
  }

  // The program measured: QUENDIX_BENCH_RECORDER names another build of it
  // (an earlier one beside this build's, for a before-and-after run).
  static std::string recorder() {
    const char* other = std::getenv("QUENDIX_BENCH_RECORDER");
    return other && *other ? other : QUENDIX_RECORDER;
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
      if (entry.is_regular_file() && entry.path().extension() == ".bin") files.insert(entry.path());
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

// The frames ffmpeg's progress file counts so far.
double progressFrames(const std::filesystem::path& progress) {
  std::ifstream in(progress);
  double frames = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("frame=", 0) == 0) frames = std::atof(line.c_str() + 6);
  return frames;
}

// Two ffmpeg processes at once, the screen into one file and the two inputs
// into another: ffmpeg 5.1 with PulseAudio inputs beside x11grab in one
// process grabbed 3-12 distinct pictures a second here (its grab thread
// waits for the main loop that serves the audio), against 54 without them;
// the pair does the same work, so their CPU is added up and their memory
// summed at each moment.
//
// With `companion` the screen's process also writes the companion video
// from the same grab, as the program writes it (the program's companion
// writer: four frames a second at the screen's size in points, x264
// veryfast, zero latency, one thread, whole-pixel motion, no weighted
// prediction, a key frame every 16 frames, 1200k average within a 2400k cap
// over a 2400k buffer, the same fragmented file); the pointer, which the
// program draws into its companion only, is left out of both.
//
// CPU is counted from ffmpeg's first frame to its end, as the program's is
// from the start of its recording: a start-up of a second or more does not
// weigh on a short recording's figure.
Recording recordWithFfmpeg(int length, MemorySampler& sampler, bool companion) {
  Recording r;
  r.load = loadAverage();
  const auto file = benchFolder() / "ffmpeg.mp4";
  const auto companionFile = benchFolder() / "ffmpeg-companion.mp4";
  const auto audioFile = benchFolder() / "ffmpeg-audio.mp4";
  const auto progress = benchFolder() / "ffmpeg-progress.txt";
  for (const auto& f : {file, companionFile, audioFile, progress}) std::filesystem::remove(f);
  const std::string duration = std::to_string(length);
  const std::string fragments[] = {"-movflags", "+empty_moov+default_base_moof", "-frag_duration",
                                   "500000"};
  std::vector<std::string> video = {"ffmpeg",
                                    "-nostdin",
                                    "-loglevel",
                                    "error",
                                    "-progress",
                                    progress.string(),
                                    "-stats_period",
                                    "0.1",
                                    "-f",
                                    "x11grab",
                                    "-framerate",
                                    "60",
                                    "-video_size",
                                    "1920x1080",
                                    "-draw_mouse",
                                    "0",
                                    "-i",
                                    std::getenv("DISPLAY"),
                                    "-t",
                                    duration,
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "veryfast",
                                    "-tune",
                                    "zerolatency",
                                    "-bf",
                                    "0",
                                    "-g",
                                    "60",
                                    "-b:v",
                                    "4500k",
                                    "-maxrate",
                                    "9000k",
                                    "-bufsize",
                                    "9000k",
                                    "-forced-idr",
                                    "1",
                                    "-threads",
                                    "2",
                                    "-pix_fmt",
                                    "yuv420p"};
  std::vector<std::string> audio = {"ffmpeg", "-nostdin", "-loglevel", "error",
                                    "-f",     "pulse",    "-i",        kMicrophone,
                                    "-f",     "pulse",    "-i",        AudioInputs::systemMonitor(),
                                    "-map",   "0:a",      "-map",      "1:a",
                                    "-t",     duration,   "-c:a",      "aac"};
  for (auto* args : {&video, &audio})
    args->insert(args->end(), std::begin(fragments), std::end(fragments));
  video.push_back(file.string());
  audio.push_back(audioFile.string());
  if (companion) {
    video.insert(video.end(), {"-map",         "0:v",
                               "-t",           duration,
                               "-vf",          "fps=4",
                               "-c:v",         "libx264",
                               "-preset",      "veryfast",
                               "-tune",        "zerolatency",
                               "-x264-params", "subme=0:weightp=0",
                               "-bf",          "0",
                               "-g",           "16",
                               "-b:v",         "1200k",
                               "-maxrate",     "2400k",
                               "-bufsize",     "2400k",
                               "-forced-idr",  "1",
                               "-threads",     "1",
                               "-pix_fmt",     "yuv420p"});
    video.insert(video.end(), std::begin(fragments), std::end(fragments));
    video.push_back(companionFile.string());
  }
  const pid_t pids[] = {spawnFfmpeg(video), spawnFfmpeg(audio)};
  const auto memory = sampler.follow({pids[0], pids[1]});
  // The CPU both had spent when the first frame was written.
  double startCpu = 0;
  const auto begin = Clock::now();
  while (seconds(Clock::now() - begin) < 30 && pids[0] != 0 && progressFrames(progress) < 1 &&
         std::filesystem::exists("/proc/" + std::to_string(pids[0]) + "/stat"))
    std::this_thread::sleep_for(20ms);
  for (const pid_t pid : pids)
    if (pid != 0) startCpu += processCpuSeconds(pid);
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
  r.cpuPerSecond = std::max(0.0, cpu - startCpu) / length;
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

// A fresh program per round against ffmpeg with and without the companion
// video; each round starts with the next of the three.
void BM_ProgramAgainstFfmpeg(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const int length = envInt("QUENDIX_BENCH_SECONDS", 20);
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
      Recording ours, peer, mainOnly;
      for (int k = 0; k < 3; ++k) switch ((round + k) % 3) {
          case 0:
            ours = recordOurs(length, round, sampler);
            break;
          case 1:
            peer = recordWithFfmpeg(length, sampler, true);
            break;
          default:
            mainOnly = recordWithFfmpeg(length, sampler, false);
        }
      const std::string what = "round " + std::to_string(round);
      printRecording(what, "ours", length, ours);
      printRecording(what, "ffmpeg with companion", length, peer);
      printRecording(what, "ffmpeg main only", length, mainOnly);
      if (ours.ok && peer.ok && mainOnly.ok) addRound(figures, ours, peer, &mainOnly);
    }
  }
  figures.report(state, "fresh program per round against ffmpeg (" + std::to_string(length) +
                            " s recordings; ffmpeg_* with the companion video, ffmpeg_main_* "
                            "without)");
}

// Successive recordings in one running program, each beside an ffmpeg
// recording of the same length with the companion video (the program idle
// meanwhile, ffmpeg's first every other time): memory per recording, while
// idle between recordings (two seconds after each editor link) and over the
// program's whole life.
void BM_SuccessiveRecordings(benchmark::State& state) {
  if (!readyToRecord(state)) return;
  const int count = envInt("QUENDIX_BENCH_RECORDINGS", 10);
  const int length = envInt("QUENDIX_BENCH_SHORT_SECONDS", 10);
  Figures figures;
  std::vector<Memory> idle, peaks;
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
    for (int i = 0; i < count; ++i) {
      Recording peer;
      if (i % 2 == 1) peer = recordWithFfmpeg(length, sampler, true);
      const auto memory = sampler.follow({program.pid()});
      Recording ours = recordInProgram(program, length, "recording");
      memory->sample();
      ours.peak = memory->peak();
      std::this_thread::sleep_for(2s);
      MemorySampler::Group between({program.pid()});
      const auto after = between.sample();
      if (i % 2 == 0) peer = recordWithFfmpeg(length, sampler, true);
      const std::string what = "recording " + std::to_string(i + 1);
      printRecording(what, "ours", length, ours);
      printRecording(what, "ffmpeg with companion", length, peer);
      if (after)
        std::fprintf(stderr,
                     "%s: between recordings anon %.1f MB, footprint %.1f MB, private %.1f MB, "
                     "PSS %.1f MB\n",
                     what.c_str(), after->anonMB, after->footprintMB, after->privateMB,
                     after->pssMB);
      if (!ours.ok || !after) break;
      idle.push_back(*after);
      peaks.push_back(ours.peak);
      if (peer.ok) addRound(figures, ours, peer, nullptr);
    }
    whole->sample();
    life = whole->peak();
    std::ofstream(benchFolder() / "program-successive.log") << program.log();
    if (static_cast<int>(idle.size()) < count)
      std::fprintf(stderr, "stopped after %zu recordings\n%s", idle.size(),
                   program.summary().c_str());
    program.quit();
  }
  for (const auto& [name, field, compared] : kMemoryFigures) {
    const std::string n = name;
    const double ffmpeg = bench::spread(figures.values("ffmpeg_" + n + "_MB")).median;
    state.counters["life_" + n + "_MB"] = life.*field;
    if (compared) state.counters["life_" + n + "_ratio"] = ratio(life.*field, ffmpeg);
  }
  figures.report(state, "successive recordings in one program (" + std::to_string(length) +
                            " s each), each against ffmpeg with the companion video");
  std::fprintf(stderr, "\nrecording N against recording 2 (MB; between: idle after it)\n%-10s",
               "recording");
  for (const char* h : {"idle_anon", "idle_priv", "idle_foot", "idle_pss", "peak_anon", "peak_foot",
                        "d_idle_anon", "d_idle_priv", "d_peak_anon"})
    std::fprintf(stderr, " %11s", h);
  std::fprintf(stderr, "\n");
  for (std::size_t i = 0; i < idle.size(); ++i) {
    const Memory& base = idle[std::min<std::size_t>(1, idle.size() - 1)];
    const Memory& basePeak = peaks[std::min<std::size_t>(1, peaks.size() - 1)];
    std::fprintf(stderr, "%-10zu %11.1f %11.1f %11.1f %11.1f %11.1f %11.1f %11.1f %11.1f %11.1f\n",
                 i + 1, idle[i].anonMB, idle[i].privateMB, idle[i].footprintMB, idle[i].pssMB,
                 peaks[i].anonMB, peaks[i].footprintMB, idle[i].anonMB - base.anonMB,
                 idle[i].privateMB - base.privateMB, peaks[i].anonMB - basePeak.anonMB);
  }
  if (idle.size() >= 2) {
    const Memory& second = idle[1];
    const Memory& last = idle.back();
    state.counters["idle_anon_growth_MB"] = last.anonMB - second.anonMB;
    state.counters["idle_private_growth_MB"] = last.privateMB - second.privateMB;
    state.counters["idle_footprint_growth_MB"] = last.footprintMB - second.footprintMB;
    state.counters["peak_anon_growth_MB"] = peaks.back().anonMB - peaks[1].anonMB;
    state.counters["peak_footprint_growth_MB"] = peaks.back().footprintMB - peaks[1].footprintMB;
    std::fprintf(stderr,
                 "recording %zu against 2: between recordings anon %+.1f MB, private %+.1f MB, "
                 "footprint %+.1f MB; peak anon %+.1f MB, peak footprint %+.1f MB\n",
                 idle.size(), last.anonMB - second.anonMB, last.privateMB - second.privateMB,
                 last.footprintMB - second.footprintMB, peaks.back().anonMB - peaks[1].anonMB,
                 peaks.back().footprintMB - peaks[1].footprintMB);
  }
  std::fprintf(stderr,
               "whole life of the program: peak anon %.1f MB, footprint %.1f MB, PSS %.1f MB, "
               "private %.1f MB, RSS %.1f MB\n",
               life.anonMB, life.footprintMB, life.pssMB, life.privateMB, life.rssMB);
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

std::size_t differingPixels(const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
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
    std::fprintf(stderr, "launch (%s): nothing drawn, or the %s\n%s", tray ? "tray" : "no tray",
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
