// Three recordings at once on a busy machine: a display, a window and an area
// recording, each by a recorder of its own in a child process on this test's
// display, against this test's local service, with busy threads on every
// core beside them. The recorded window shows the tone-and-flash stimulus
// (the microphone a pipe source the stimulus feeds, which every recorder
// hears) and a clock that tells the time each picture stood on screen.
// Every stored file is read back, and per recording:
// - every burst is heard on both audio tracks within 30 ms of when its
//   source delivered it, on the main video's time line (its zero read from
//   the clock bars of the flash pictures): when the sink played it, for the
//   system audio, as a plain recording of the sink's monitor hears it, and
//   for the microphone when a plain recording of the pipe source heard it.
//   Under load the square may be drawn late and the stimulus's own times
//   miss by tens of milliseconds, so the bursts are not timed from the
//   flash or the stimulus; the distance from both is printed beside;
// - the companion's first frame shows the screen at the main video's time 0
//   within one of the companion's intervals;
// - no frame of either video carries a time later than the picture it shows;
// - the drops the recorder reports are the 60 Hz slots the main video has no
//   frame for while the screen changed.
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Services/Recording/RecordingManagerIntegrationFixture.h"
#include "capture/screen/AIInferenceVideoRecorder.h"
#include "support/BusyCores.h"
#include "support/FlashClockZero.h"
#include "support/HeardBursts.h"
#include "support/ScreenClock.h"
#include "support/ToneFlashStimulus.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Stimulus = test::ToneFlashStimulus;
using test::ScreenClock;

constexpr int kBursts = 15;
constexpr double kLead = 0.5;
constexpr double kFlashSeconds = 0.35;
constexpr double kAudioTolerance = 0.030;
constexpr double kSlot = 1.0 / 60;
// Allowed past the time the screen stopped showing a frame's picture: the
// reading of the bars (scaled to the file) and the way of a drawing to the
// screen.
constexpr long kClockSlackMs = 3;
// Reported drops against the slots found missing: at most all of them, and
// at least those in which a drawing of the clock was done (a starved clock
// leaves slots without a change, which the recorder rightly does not count)
// but for a tenth of those: a drawing done just before a slot's look may
// reach the screen after it.
constexpr long kDropTolerance = 3;
constexpr double kUncertainChangesShare = 0.1;

// What a recorder in a child process is told, in its environment.
constexpr const char* kFactsVariable = "QUENDIX_AT_ONCE_FACTS";
constexpr const char* kApiVariable = "QUENDIX_AT_ONCE_API";
constexpr const char* kWebVariable = "QUENDIX_AT_ONCE_WEB";
constexpr const char* kTokenVariable = "QUENDIX_AT_ONCE_TOKEN";
constexpr const char* kMicrophoneVariable = "QUENDIX_AT_ONCE_MICROPHONE";
// "display", "window <id>" or "area <x> <y> <width> <height>".
constexpr const char* kTargetVariable = "QUENDIX_AT_ONCE_TARGET";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Written whole or not at all: the parent polls for it.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  const auto partial = path.string() + ".partial";
  std::ofstream(partial) << text;
  std::filesystem::rename(partial, path);
}

// What a child tells: its recording, the host time of its main video's 0,
// and the frames its recorder reported lost.
struct Facts {
  std::string id;
  double zero = 0;
  long drops = -1;
};

std::optional<Facts> readFacts(const std::filesystem::path& path) {
  std::ifstream in(path);
  Facts facts;
  if (!(in >> facts.id >> facts.zero)) return std::nullopt;
  in >> facts.drops;
  return facts;
}

// What a PulseAudio source delivered, as a plain recording of it hears it,
// on the host clock: when each burst was heard there. The stimulus's own
// times (the latency asked before a burst, the pipe fed on its schedule)
// miss by tens of milliseconds on a busy machine, and more when a burst is
// late, where the three recordings of one source agree with each other to
// a few.
class SourceReference {
 public:
  SourceReference(const std::string& source, int bursts) : bursts_(bursts) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, Stimulus::kRate, 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &spec));
    int error = 0;
    stream_ = pa_simple_new(nullptr, "Quendix test reference", PA_STREAM_RECORD, source.c_str(),
                            "reference", &spec, nullptr, &attributes, &error);
    if (stream_) thread_ = std::thread([this] { run(); });
  }
  ~SourceReference() {
    stop();
    if (stream_) pa_simple_free(stream_);
  }
  // Ends the recording and places its samples on the host clock; the source
  // must still deliver until then. Each read tells where the stream's first
  // sample lay if none went missing before it; a busy machine's late read
  // or stale latency puts a few of those tellings late, never early, and
  // their median is the place. A source whose feeder stalled delivers fewer
  // samples than time passed, though: the tellings after that step up by
  // the gap, which one median of them all would spread over every burst.
  // The gaps are the steps of the earliest telling in the half second
  // ahead; each stretch between them takes the median of its own.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (heard_ || blocks_.empty()) return;
    heard_.emplace(bursts_);
    constexpr std::size_t kAhead = 50;  // reads of 10 ms
    constexpr double kGap = 0.02;
    const std::size_t n = blocks_.size();
    std::vector<double> earliest(n);
    for (std::size_t k = 0; k < n; ++k) {
      earliest[k] = blocks_[k].firstSampleTime;
      for (std::size_t j = k + 1; j < std::min(n, k + kAhead); ++j)
        earliest[k] = std::min(earliest[k], blocks_[j].firstSampleTime);
    }
    std::size_t offset = 0;
    for (std::size_t from = 0; from < n;) {
      std::size_t to = from + 1;
      while (to < n && std::abs(earliest[to] - earliest[to - 1]) < kGap) ++to;
      std::vector<double> starts;
      for (std::size_t k = from; k < to; ++k) starts.push_back(blocks_[k].firstSampleTime);
      std::nth_element(starts.begin(), starts.begin() + starts.size() / 2, starts.end());
      const double start = starts[starts.size() / 2];
      for (std::size_t k = from; k < to; ++k) {
        const auto& samples = blocks_[k].samples;
        heard_->add(start + double(offset) / Stimulus::kRate, Stimulus::kRate, samples.data(),
                    samples.size(), 1);
        offset += samples.size();
      }
      from = to;
    }
  }
  bool isRecording() const { return stream_ != nullptr; }
  // The host time the burst heard near `hostTime` began; after stop().
  std::optional<test::HeardBursts::Onset> onsetNear(double hostTime) const {
    if (!heard_) return std::nullopt;
    return heard_->onsetBetween(hostTime - 0.5, hostTime + 0.5);
  }

 private:
  void run() {
    std::vector<std::int16_t> block(Stimulus::kRate / 100);
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(stream_, block.data(), block.size() * sizeof(std::int16_t), &error) < 0)
        return;
      // What is still queued after this block was heard after it.
      const pa_usec_t queued = pa_simple_get_latency(stream_, &error);
      read_ += block.size();
      blocks_.push_back({block, Clock::current().hostTimeSeconds() - double(queued) / 1e6 -
                                    double(read_) / Stimulus::kRate});
    }
  }

  const int bursts_;
  pa_simple* stream_ = nullptr;
  std::atomic<bool> stop_{false};
  // The reading thread's until stop() joined it.
  struct Block {
    std::vector<std::int16_t> samples;
    double firstSampleTime;  // of the stream, as this read tells it
  };
  std::vector<Block> blocks_;
  std::size_t read_ = 0;
  std::optional<test::HeardBursts> heard_;
  std::thread thread_;
};

class RecordingsAtOnceUnderLoad : public test::RecordingManagerIntegration {
 protected:
  void SetUp() override {
    if (isRecorder()) {
      // The recorder talks to the parent's service, as the user it signed in.
      APIEnvironment::Settings settings{.makeSession = &HttpSession::makeSystemSession};
      settings.apiBase = variable(kApiVariable);
      settings.webBase = variable(kWebVariable);
      settings.account = std::make_shared<test::StaticAccountServices>(variable(kTokenVariable));
      settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
      environment = std::make_shared<APIEnvironment>(std::move(settings));
      RecordingAPIService::Neighbours n = test::quietNeighbours();
      n.isMicrophoneEnabled = [] { return true; };
      n.systemAudioEnabled = [] { return true; };
      api = std::make_shared<RecordingAPIService>(environment, std::move(n));
    }
    RecordingManagerIntegration::SetUp();
    if (HasFatalFailure()) return;
    if (isRecorder()) {
      setMicrophone(variable(kMicrophoneVariable));
      return;
    }
    ASSERT_TRUE(loadModule("module-pipe-source source_name=" + microphone + " file=" +
                           microphonePipe.string() + " format=s16le rate=48000 channels=1"));
  }

  static bool isRecorder() { return std::getenv(kFactsVariable) != nullptr; }

  std::optional<std::filesystem::path> stored(const std::string& id, const std::string& name) {
    for (const auto& key : storage.objectKeys())
      if (key.find(id) != std::string::npos && key.ends_with(name)) return storage.objectFile(key);
    return std::nullopt;
  }

  const std::string microphone = test::processSourceName("quendix_at_once_mic");
  const std::filesystem::path microphonePipe = dir.path() / "microphone";
};

// Runs only in the child processes of the test below: records the target it
// is told until the parent asks it to stop, writing what it knows as the
// recording goes live and after it completed.
TEST_F(RecordingsAtOnceUnderLoad, DISABLED_RecorderHelper) {
  if (!isRecorder()) GTEST_SKIP() << "runs as a child of the three-at-once test";
  const std::filesystem::path facts = variable(kFactsVariable);
  std::istringstream target(variable(kTargetVariable));
  std::string kind;
  target >> kind;
  RecordingManager::StartParameters parameters;
  parameters.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
  parameters.recordingTypeDetails = kind + " at once";
  if (kind == "display") {
    parameters.recordingTypeString = "display";
  } else if (kind == "window") {
    xcb_window_t id = 0;
    target >> id;
    parameters.recordingTypeString = "application";
    parameters.window = captureWindow(id);
    ASSERT_TRUE(parameters.window);
  } else {
    Rect area;
    target >> area.x >> area.y >> area.width >> area.height;
    parameters.recordingTypeString = "area";
    parameters.captureRegion = area;
  }
  ASSERT_TRUE(drive([&] { manager->startRecording(parameters); }));
  ASSERT_EQ(sessions->currentPhase(), RecordingSession::Phase::recording) << shownError;
  const auto id = *defaults->stringForKey(std::string(RecordingState::kRecordingIdKey));
  ASSERT_TRUE(loop.runUntil([&] { return state.videoFirstFrameHostTime().has_value(); }, 20s));
  std::ostringstream live;
  live.precision(17);
  live << id << " " << *state.videoFirstFrameHostTime() << "\n";
  writeFile(facts.string() + ".live", live.str());

  const auto stop = facts.string() + ".stop";
  ASSERT_TRUE(loop.runUntil([&] { return std::filesystem::exists(stop); }, 120s));
  ASSERT_TRUE(drive([&] { manager->completeRecording(); }));
  ASSERT_TRUE(drive([&] { manager->waitForBackgroundWork(); }));
  ASSERT_TRUE(services->completed) << services->failure;
  // The last count of the main video's writer, at its completion.
  const auto counts = log.lines("METRIC recording.frame_writer.dropped_frames=");
  ASSERT_FALSE(counts.empty());
  const auto& last = counts.back();
  const auto at = last.find('=') + 1;
  live << std::lround(std::stod(last.substr(at))) << "\n";
  writeFile(facts, live.str());
}

TEST_F(RecordingsAtOnceUnderLoad, ThreeRecordingsOnABusyMachineKeepPicturesAndSoundOnTime) {
  test::XWindowOptions other;
  other.namesProcess = false;  // the program leaves its own windows out
  const xcb_window_t target = windows.create(150, 150, 1100, 620, 0x336699, other);
  const auto window = captureWindow(target);
  ASSERT_TRUE(window) << "the window manager shows the window";
  const auto client = windows.rootPosition(target);
  const int clientX = client.first, clientY = client.second;
  const ScreenClock clock(display.name(), target);
  Stimulus stimulus;
  ASSERT_TRUE(stimulus.open(display.name().c_str(), target))
      << "the stimulus needs X and PulseAudio";
  ASSERT_TRUE(stimulus.feedMicrophone(microphonePipe.string()));
  // Ended before the stimulus, which feeds the pipe microphone.
  SourceReference sink("@DEFAULT_MONITOR@", kBursts);
  ASSERT_TRUE(sink.isRecording()) << "no monitor of the default sink";
  SourceReference pipe(microphone, kBursts);
  ASSERT_TRUE(pipe.isRecording()) << "the pipe microphone does not record";

  struct Recorder {
    const char* name;
    std::string target;
    Rect recorded;  // on the root
    std::filesystem::path facts;
    pid_t pid = 0;
    int status = -1;
  };
  const Rect area{100, 100, 1200, 720};
  std::vector<Recorder> recorders = {
      {"display", "display", Rect{0, 0, 1920, 1080}, dir.path() / "display.facts"},
      {"window", "window " + std::to_string(target), window->frame, dir.path() / "window.facts"},
      {"area",
       "area " + std::to_string(int(area.x)) + " " + std::to_string(int(area.y)) + " " +
           std::to_string(int(area.width)) + " " + std::to_string(int(area.height)),
       area, dir.path() / "area.facts"},
  };

  // Children left by a failed assertion end with the test.
  struct Reaper {
    std::vector<Recorder>& recorders;
    ~Reaper() {
      for (auto& r : recorders) {
        if (r.pid == 0 || r.status != -1) continue;
        ::kill(r.pid, SIGKILL);
        ::waitpid(r.pid, &r.status, 0);
      }
    }
  } reaper{recorders};

  std::optional<test::BusyCores> load;
  load.emplace();
  const double began = Clock::current().hostTimeSeconds();
  const std::string token = service.state().tokens.issue("user-1").accessToken;
  for (auto& r : recorders) {
    r.pid = display.spawnDisabledCase("RecordingsAtOnceUnderLoad.DISABLED_RecorderHelper",
                                      {std::string(kFactsVariable) + "=" + r.facts.string(),
                                       std::string(kApiVariable) + "=" + service.apiBase(),
                                       std::string(kWebVariable) + "=" + service.baseURL(),
                                       std::string(kTokenVariable) + "=" + token,
                                       std::string(kMicrophoneVariable) + "=" + microphone,
                                       std::string(kTargetVariable) + "=" + r.target});
    ASSERT_NE(r.pid, 0);
  }
  // Reaps the children that ended; true when all have.
  const auto reap = [&] {
    bool all = true;
    for (auto& r : recorders) {
      if (r.status == -1 && ::waitpid(r.pid, &r.status, WNOHANG) != r.pid) r.status = -1;
      all = all && r.status != -1;
    }
    return all;
  };
  const auto stopAll = [&] {
    for (auto& r : recorders) writeFile(r.facts.string() + ".stop", "");
    loop.runUntil(reap, 120s);
    for (auto& r : recorders) {
      if (r.status != -1) continue;
      ::kill(r.pid, SIGKILL);
      ::waitpid(r.pid, &r.status, 0);
    }
  };
  const bool allLive = loop.runUntil(
      [&] {
        for (auto& r : recorders) {
          if (r.status == -1 && ::waitpid(r.pid, &r.status, WNOHANG) == r.pid) return true;
          if (!std::filesystem::exists(r.facts.string() + ".live")) return false;
        }
        return true;
      },
      60s);
  bool anyEnded = false;
  for (auto& r : recorders) anyEnded = anyEnded || r.status != -1;
  if (!allLive || anyEnded) {
    stopAll();
    FAIL() << "a recorder did not go live";
  }
  std::printf("three recorders live %.1f s after their start\n",
              Clock::current().hostTimeSeconds() - began);

  stimulus.play(kBursts, kLead, kFlashSeconds);
  stimulus.waitUntilDone();
  let(std::chrono::milliseconds(int((kFlashSeconds + 0.5) * 1000)));
  const double stopped = Clock::current().hostTimeSeconds();
  stopAll();
  load.reset();
  sink.stop();
  pipe.stop();
  std::printf("recorders ended %.1f s after they were asked to stop\n",
              Clock::current().hostTimeSeconds() - stopped);
  for (const auto& r : recorders) {
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
        << r.name << " recorder failed (status " << r.status << ")";
  }
  const auto bursts = stimulus.bursts();
  ASSERT_EQ(bursts.size(), std::size_t(kBursts));

  for (const auto& r : recorders) {
    SCOPED_TRACE(r.name);
    const auto facts = readFacts(r.facts);
    ASSERT_TRUE(facts && facts->drops >= 0) << "the recorder wrote no facts";
    const auto recording = recordings->recording(facts->id);
    ASSERT_TRUE(recording && recording->completion);
    const auto& body = *recording->completion;
    const auto mainFile = storage.objectFile(body["main_video_s3_key"].get<std::string>());
    const auto companionFile = stored(facts->id, "ai-inference-video.mp4");
    const auto microphoneFile = stored(facts->id, "microphone-audio.m4a");
    const auto systemFile = stored(facts->id, "system-audio.m4a");
    ASSERT_TRUE(mainFile && companionFile && microphoneFile && systemFile);

    // The clock's rows and the stimulus's square in a file of this
    // recording, which may be scaled.
    struct Places {
      double scale;
      int clockX, millisY, secondsY;
      int squareX, squareY, squareSize;
    };
    const auto placesIn = [&](const std::filesystem::path& file) {
      const double scale = test::probeVideo(file).width / r.recorded.width;
      const auto at = [&](double rootX, double origin) { return int((rootX - origin) * scale); };
      return Places{scale,
                    at(clientX, r.recorded.x),
                    at(clientY + ScreenClock::kMillisRow, r.recorded.y),
                    at(clientY + ScreenClock::kSecondsRow, r.recorded.y),
                    at(clientX + Stimulus::kSquare, r.recorded.x),
                    at(clientY + Stimulus::kSquare, r.recorded.y),
                    int(Stimulus::kSquare * scale)};
    };
    // Each frame's time in the file and the clock time (host ms) it shows.
    struct Shown {
      double time;
      long ms;
    };
    const auto clockIn = [&](const std::filesystem::path& file) {
      const Places p = placesIn(file);
      const int width = int(ScreenClock::kWidth * p.scale);
      const auto millis =
          test::probeVideo(file, std::nullopt, test::LumaRow{p.clockX, p.millisY, width});
      const auto seconds =
          test::probeVideo(file, std::nullopt, test::LumaRow{p.clockX, p.secondsY, width});
      std::vector<Shown> shown;
      for (std::size_t i = 0; i < millis.rowLuma.size() && i < seconds.rowLuma.size(); ++i)
        shown.push_back(
            {millis.rowLuma[i].first,
             ScreenClock::shown(millis.rowLuma[i].second, seconds.rowLuma[i].second, p.scale)});
      return std::pair{shown, p.scale};
    };
    // No frame is stamped later than its picture stood on screen.
    const auto stampsNotLate = [&](const std::vector<Shown>& frames, double scale,
                                   const char* track) {
      const long reading = ScreenClock::kReadingMs + std::lround(1 / scale);
      int late = 0;
      long worst = 0, ahead = 0;
      // The last frame is the still end's repeat, which lasts to the stop.
      for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const long stamp = ScreenClock::hostMillis(facts->zero + frames[i].time);
        const long past = stamp - clock.standsUntil(frames[i].ms, reading);
        worst = std::max(worst, past);
        // The clock was read before it was drawn: the picture is at least
        // this much newer than its stamp.
        ahead = std::max(ahead, frames[i].ms - reading - stamp);
        if (past > kClockSlackMs + reading) {
          if (++late <= 5)
            ADD_FAILURE() << track << " frame " << i << " at " << frames[i].time << " s is stamped "
                          << past << " ms after its picture left the screen";
        }
      }
      std::printf(
          "%s %s: %zu frames, %d stamped later than their picture, worst %+ld ms; a picture "
          "newer than its stamp by up to %ld ms\n",
          r.name, track, frames.size(), late, worst, ahead);
    };

    // The main video: its stamps, and the slots it lacks while the screen
    // changed against the drops reported.
    const auto [mainClock, mainScale] = clockIn(*mainFile);
    ASSERT_GT(mainClock.size(), 100u);
    stampsNotLate(mainClock, mainScale, "main video");
    long missing = 0, missingChanged = 0;
    double longestHole = 0;
    for (std::size_t i = 1; i < mainClock.size(); ++i) {
      const double from = mainClock[i - 1].time, to = mainClock[i].time;
      const long slots = std::lround((to - from) / kSlot) - 1;
      longestHole = std::max(longestHole, to - from);
      missing += std::max(0L, slots);
      for (long j = 1; j <= slots; ++j) {
        // The slot's change is one drawn since the slot before.
        const double slot = facts->zero + from + double(j) * kSlot;
        if (clock.drewBetween(ScreenClock::hostMillis(slot - kSlot),
                              ScreenClock::hostMillis(slot) + 1))
          ++missingChanged;
      }
    }
    std::printf(
        "%s main video: %ld slots missing (%ld while the screen changed), longest hole "
        "%.0f ms; the recorder reported %ld lost\n",
        r.name, missing, missingChanged, longestHole * 1000, facts->drops);
    EXPECT_GE(double(facts->drops),
              double(missingChanged) * (1 - kUncertainChangesShare) - double(kDropTolerance))
        << "fewer reported lost than missing while the clock changed";
    EXPECT_LE(facts->drops, missing + kDropTolerance) << "more reported lost than missing";

    // The companion: its first frame shows the screen at the main video's
    // 0, and none of its stamps is later than its picture.
    const auto [companionClock, companionScale] = clockIn(*companionFile);
    ASSERT_GE(companionClock.size(), 10u);
    EXPECT_EQ(companionClock.front().time, 0.0);
    stampsNotLate(companionClock, companionScale, "companion video");
    const long zeroMs = ScreenClock::hostMillis(facts->zero);
    const long first = companionClock.front().ms;
    const long interval = 1000 / AIInferenceVideoRecorder::kFramesPerSecond;
    std::printf("%s companion: first frame shows the screen %+ld ms from the main video's 0\n",
                r.name, first - zeroMs);
    EXPECT_GE(clock.standsUntil(first, ScreenClock::kReadingMs + std::lround(1 / companionScale)),
              zeroMs)
        << "the companion's first picture was gone before time 0";
    EXPECT_LE(first, zeroMs + interval) << "the companion's first picture is from later";

    // The main video's 0 on the host clock, from the clock bars of its flash
    // pictures (a median, which a late picture or a lost flash does not move).
    const Places p = placesIn(*mainFile);
    const auto flashes = test::probeVideo(
        *mainFile, test::LumaPoint{p.squareX + p.squareSize / 2, p.squareY + p.squareSize / 4},
        test::LumaRow{p.squareX,
                      p.squareY + int((Stimulus::kStripTop + Stimulus::kStripHeight / 2) * p.scale),
                      p.squareSize});
    const auto flashClock =
        test::flashClockZero(flashes, p.scale, facts->zero, bursts, kFlashSeconds);
    ASSERT_GE(flashClock.flashesSeen(), kBursts / 2)
        << "the main video holds too few flashes to time the sound";
    const double zero = flashClock.zero;
    const auto& seen = flashClock.seen;
    std::printf("%s: the flashes put the main video's 0 %+.1f ms from its first frame's time\n",
                r.name, (zero - facts->zero) * 1000);

    const double microphoneOffset = body.value("microphone_offset_ms", 0) / 1000.0;
    struct Track {
      const char* name;
      std::filesystem::path file;
      double offset;
      const SourceReference& source;
    };
    for (const Track& track : {Track{"microphone", *microphoneFile, microphoneOffset, pipe},
                               Track{"system audio", *systemFile, 0.0, sink}}) {
      SCOPED_TRACE(track.name);
      const auto audio = test::probeAudio(track.file);
      ASSERT_TRUE(audio.opened);
      test::HeardBursts heard(kBursts);
      for (const auto& chunk : audio.chunks)
        heard.add(chunk.seconds, audio.sampleRate, chunk.samples.data(), chunk.samples.size(), 1);
      double worst = 0;
      int judged = 0;
      for (const auto& b : bursts) {
        // When this track's source delivered it: the pipe microphone, or
        // the sink's monitor as the sink played it.
        const auto delivered = track.source.onsetNear(b.soundHostTime);
        // The reference is the test's own recording: on a starved machine it
        // can miss a burst (its first reads place it where none was), which
        // leaves that burst unjudged rather than the file at fault.
        if (!delivered) {
          std::printf("%s %s burst %d: not in the source's reference, not judged\n", r.name,
                      track.name, b.number);
          continue;
        }
        ++judged;
        // The file must hold what the source delivered; a starved stimulus
        // can deliver a tone that reads as another pitch, in the reference
        // and the file alike, which is no fault of the recording.
        if (delivered->number != b.number)
          std::printf("%s %s burst %d: the source delivered what reads as burst %d\n", r.name,
                      track.name, b.number, delivered->number);
        const double played = delivered->time - zero;
        const auto onset =
            heard.onsetBetween(played + track.offset - 0.4, played + track.offset + 0.4);
        ASSERT_TRUE(onset) << "burst " << b.number << " is not in the file";
        EXPECT_EQ(onset->number, delivered->number) << "another burst's pitch";
        const double at = onset->time - track.offset;
        if (std::abs(at - played) > std::abs(worst)) worst = at - played;
        std::printf(
            "%s %s burst %d: %+.1f ms from when its source delivered it (%+.1f ms from "
            "when the stimulus played it), %+.1f ms from its flash%s\n",
            r.name, track.name, b.number, (at - played) * 1000,
            (delivered->time - b.soundHostTime) * 1000, (at - (b.flashHostTime - zero)) * 1000,
            seen[std::size_t(b.number)] ? "" : " (flash not in the video)");
        EXPECT_NEAR(at, played, kAudioTolerance) << "burst " << b.number;
      }
      std::printf("%s %s: worst burst %+.1f ms (offset sent %.0f ms)\n", r.name, track.name,
                  worst * 1000, track.offset * 1000);
      EXPECT_GE(judged, kBursts - 2) << "the source's reference heard too few bursts to judge by";
    }
  }
}

}  // namespace
}  // namespace quendix
