// The sound stays with the picture while the machine is busy: a display
// recording of the tone-and-flash stimulus (the microphone a pipe source the
// stimulus feeds) with busy threads beside it on every core, every file read
// back from the service. Each burst is heard on both audio tracks within
// 30 ms of when it played, on the main video's time line: the video's zero
// is read from the clock bars of its flash pictures (a median, which a late
// picture or a lost flash does not move), and a burst's time is when the
// sink played it, since under load the square may be drawn late.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Services/Recording/RecordingManagerIntegrationFixture.h"
#include "support/BusyCores.h"
#include "support/FlashClockZero.h"
#include "support/HeardBursts.h"
#include "support/ToneFlashStimulus.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Stimulus = test::ToneFlashStimulus;

constexpr int kBursts = 6;
constexpr double kLead = 0.5;
constexpr double kFlashSeconds = 0.35;
constexpr double kAudioTolerance = 0.030;

const std::string kMicrophone = test::processSourceName("quendix_loaded_mic");

class RecordingAudioUnderLoadIntegration : public test::RecordingManagerIntegration {
 protected:
  void SetUp() override {
    RecordingManagerIntegration::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(loadModule("module-pipe-source source_name=" + kMicrophone + " file=" +
                           microphonePipe.string() + " format=s16le rate=48000 channels=1"));
    setMicrophone(kMicrophone);
  }

  std::optional<std::filesystem::path> stored(const std::string& id, const std::string& name) {
    for (const auto& key : storage.objectKeys())
      if (key.find(id) != std::string::npos && key.ends_with(name)) return storage.objectFile(key);
    return std::nullopt;
  }

  const std::filesystem::path microphonePipe = dir.path() / "microphone";
};

TEST_F(RecordingAudioUnderLoadIntegration, EveryBurstIsHeardWhenItPlayedOnBothTracks) {
  test::XWindowOptions other;
  other.namesProcess = false;  // the program leaves its own windows out
  const xcb_window_t target = windows.create(150, 150, 640, 480, 0x336699, other);
  const auto [clientX, clientY] = windows.rootPosition(target);
  const int squareX = clientX + Stimulus::kSquare, squareY = clientY + Stimulus::kSquare;

  Stimulus stimulus;
  ASSERT_TRUE(stimulus.open(display.name().c_str(), target))
      << "the stimulus needs X and PulseAudio";
  ASSERT_TRUE(stimulus.feedMicrophone(microphonePipe.string()));
  RecordingManager::StartParameters parameters;
  parameters.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
  parameters.recordingTypeString = "display";
  parameters.recordingTypeDetails = "display under load";

  std::optional<test::BusyCores> load;
  load.emplace();
  ASSERT_TRUE(drive([&] { manager->startRecording(parameters); }));
  ASSERT_EQ(sessions->currentPhase(), RecordingSession::Phase::recording) << shownError;
  const auto id = *defaults->stringForKey(std::string(RecordingState::kRecordingIdKey));
  ASSERT_TRUE(loop.runUntil([&] { return state.videoFirstFrameHostTime().has_value(); }, 10s));
  stimulus.play(kBursts, kLead, kFlashSeconds);
  stimulus.waitUntilDone();
  let(std::chrono::milliseconds(int((kFlashSeconds + 0.5) * 1000)));
  ASSERT_TRUE(drive([&] { manager->completeRecording(); }));
  load.reset();
  ASSERT_TRUE(drive([&] { manager->waitForBackgroundWork(); }));
  ASSERT_TRUE(services->completed) << services->failure;
  const auto recording = recordings->recording(id);
  ASSERT_TRUE(recording && recording->completion);
  const auto& body = *recording->completion;

  const auto bursts = stimulus.bursts();
  ASSERT_EQ(bursts.size(), std::size_t(kBursts));
  const auto mainFile = storage.objectFile(body["main_video_s3_key"].get<std::string>());
  const auto microphoneFile = stored(id, "microphone-audio.m4a");
  const auto systemFile = stored(id, "system-audio.m4a");
  ASSERT_TRUE(mainFile && microphoneFile && systemFile);

  // Each flash in the main video, and the host time of the video's zero
  // from the clock bars of its pictures.
  auto probe = test::probeVideo(*mainFile);
  const double scale = probe.width / 1920.0;
  const int x = static_cast<int>(squareX * scale);
  const int y = static_cast<int>(squareY * scale);
  const int size = static_cast<int>(Stimulus::kSquare * scale);
  probe = test::probeVideo(
      *mainFile, test::LumaPoint{x + size / 2, y + size / 4},
      test::LumaRow{
          x, y + static_cast<int>((Stimulus::kStripTop + Stimulus::kStripHeight / 2) * scale),
          size});
  // The burst a flash picture shows is first told by the recording's first
  // frame.
  const auto flashClock =
      test::flashClockZero(probe, scale, *state.videoFirstFrameHostTime(), bursts, kFlashSeconds);
  ASSERT_GE(flashClock.flashesSeen(), kBursts / 2)
      << "the main video holds too few flashes to time the sound";
  const double zero = flashClock.zero;
  const auto& seen = flashClock.seen;

  const double microphoneOffset = body.value("microphone_offset_ms", 0) / 1000.0;
  struct Track {
    const char* name;
    std::filesystem::path file;
    double offset;
  };
  for (const Track& track : {Track{"microphone", *microphoneFile, microphoneOffset},
                             Track{"system audio", *systemFile, 0.0}}) {
    SCOPED_TRACE(track.name);
    const auto audio = test::probeAudio(track.file);
    ASSERT_TRUE(audio.opened);
    test::HeardBursts heard(kBursts);
    for (const auto& chunk : audio.chunks)
      heard.add(chunk.seconds, audio.sampleRate, chunk.samples.data(), chunk.samples.size(), 1);
    for (const auto& b : bursts) {
      const double played = b.soundHostTime - zero;
      const auto onset =
          heard.onsetBetween(played + track.offset - 0.4, played + track.offset + 0.4);
      ASSERT_TRUE(onset) << "burst " << b.number << " is not in the file";
      EXPECT_EQ(onset->number, b.number) << "another burst's pitch";
      const double at = onset->time - track.offset;
      std::printf("loaded %s burst %d: %+.1f ms from when it played, %+.1f ms from its flash%s\n",
                  track.name, b.number, (at - played) * 1000,
                  (at - (b.flashHostTime - zero)) * 1000,
                  seen[std::size_t(b.number)] ? "" : " (flash not in the video)");
      EXPECT_NEAR(at, played, kAudioTolerance) << "burst " << b.number;
    }
  }
}

}  // namespace
}  // namespace quendix
