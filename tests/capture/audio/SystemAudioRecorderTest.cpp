#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "capture/audio/AudioFilesFixture.h"
#include "capture/audio/SystemAudioRecorder.h"
#include "platform/audio/fake/FakeSystemAudioWriter.h"
#include "recording_preferences/AudioOutputProbe.h"
#include "recording_preferences/RecordingPreferences.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Time = SystemAudioBuffer::Time;

// 10 ms of 48 kHz stereo, captured at `at`.
SystemAudioBuffer buffer(Time at) {
  SystemAudioBuffer b;
  b.samples = std::make_shared<std::vector<std::int16_t>>(480 * 2, 100);
  b.sampleRate = 48'000;
  b.channels = 2;
  b.presentationTime = at;
  return b;
}

class SystemAudioRecorderTest : public test::AudioFilesFixture {
 protected:
  std::shared_ptr<SystemAudioRecorder> receivingRecorder() {
    auto r = SystemAudioRecorder::create("rec-1", true, {writers, tempFiles});
    r->beginReceivingSamples();
    return r;
  }
  void feed(SystemAudioRecorder& r, Time at) {
    r.sampleHandlerQueue().sync([&] { r.processSampleBuffer(buffer(at)); });
  }
  std::vector<Time> outputTimes() const { return writers.latest()->outputTimes; }
  std::filesystem::path file() const { return folder() / "system-audio.m4a"; }

  FakeSystemAudioWriterFactory writers;
};

TEST_F(SystemAudioRecorderTest, TheTimeLineStartsAtTheFirstBufferAndCutsThePausesOut) {
  struct Case {
    const char* name;
    std::vector<Time> before;  // buffers before the pause
    std::vector<Time> during;  // ignored
    Time after;
    std::vector<Time> expected;
  };
  const Time t = 1000s;
  const Case cases[] = {
      {"the first buffer at capture time T is written at 0", {t, t + 10ms}, {}, t + 20ms, {0ms, 10ms, 20ms}},
      {"the first buffer after a resume follows the last one before the pause",
       {t, t + 10ms}, {t + 500ms}, t + 3s, {0ms, 10ms, 20ms}},
      {"a pause before any buffer measures nothing", {}, {t}, t + 2s, {0ms}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = receivingRecorder();
    for (Time at : c.before) feed(*r, at);
    r->pause();
    EXPECT_TRUE(r->isPaused());
    for (Time at : c.during) feed(*r, at);
    r->resume();
    feed(*r, c.after);
    EXPECT_EQ(outputTimes(), c.expected);
    r->cancel();
    r->sampleHandlerQueue().sync([] {});
  }
}

TEST_F(SystemAudioRecorderTest, TheFileStartsAtTheVideosFirstFrame) {
  struct Case {
    const char* name;
    std::vector<Time> buffers;
    std::optional<Time> frame;  // the video's first frame
    std::size_t knownAfter;     // known before this buffer arrives
    std::vector<Time> expectedTimes;
    std::vector<std::uint64_t> expectedFrames;
  };
  const Time t = 1000s;
  // Five seconds of buffers, one after another.
  std::vector<Time> fiveSeconds, fromZero;
  for (Time at = 0ms; at <= 5s; at += 10ms) {
    fiveSeconds.push_back(t + at);
    fromZero.push_back(at);
  }
  const Case cases[] = {
      {"audio from before the frame is cut, the straddling buffer in part",
       {t, t + 10ms, t + 20ms},
       t + 15ms,
       0,
       {0ms, 5ms},
       {240, 480}},
      {"audio that starts after the frame follows silence",
       {t + 30ms, t + 40ms},
       t,
       0,
       {30ms, 40ms},
       {480, 480}},
      {"buffers wait until the frame is known",
       {t, t + 10ms, t + 20ms},
       t + 10ms,
       2,
       {0ms, 10ms},
       {480, 480}},
      {"no frame in 5 s of audio: the file starts at its first buffer",
       fiveSeconds,
       std::nullopt,
       0,
       fromZero,
       std::vector<std::uint64_t>(fromZero.size(), 480)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<double> frame;
    auto r = receivingRecorder();
    r->alignToPicture([&frame] { return frame; });
    for (std::size_t i = 0; i < c.buffers.size(); ++i) {
      if (i == c.knownAfter && c.frame) frame = std::chrono::duration<double>(*c.frame).count();
      feed(*r, c.buffers[i]);
    }
    ASSERT_TRUE(writers.latest());
    EXPECT_EQ(outputTimes(), c.expectedTimes);
    EXPECT_EQ(writers.latest()->frames, c.expectedFrames);
    r->cancel();
    r->sampleHandlerQueue().sync([] {});
  }
}

// Buffers of 10 ms whose times the server's reports give with an error: the
// first estimate's own, then a jitter of up to 8 ms. Past the first few
// buffers each goes where it was heard.
TEST_F(SystemAudioRecorderTest, TheStampsFollowTheReportsPastAWrongFirstEstimateAndIgnoreTheirJitter) {
  struct Case {
    const char* name;
    Time firstError;
    Time tolerance;  // of each buffer's place from the sixth on
  };
  const Case cases[] = {
      {"first estimate right: jitter changes nothing", 0ms, 0ms},
      {"first estimate 86 ms late", 86ms, 8ms},
      {"first estimate 40 ms early", -40ms, 8ms},
  };
  constexpr Time kJitter[] = {4ms, -3ms, 8ms, -8ms, 0ms, 6ms, -5ms};
  const Time t = 1000s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<double> frame = std::chrono::duration<double>(t).count();
    auto r = receivingRecorder();
    r->alignToPicture([&frame] { return frame; });
    for (int i = 0; i < 100; ++i) {
      const Time error = i == 0 ? c.firstError : kJitter[i % 7];
      feed(*r, t + i * 10ms + error);
    }
    const auto times = outputTimes();
    const auto frames = writers.latest()->frames;
    ASSERT_EQ(times.size(), frames.size());
    ASSERT_GE(times.size(), 90u);
    // The end of each buffer as written, against where it was heard.
    for (std::size_t k = times.size() - 90; k < times.size(); ++k) {
      const Time end = times[k] + Time(static_cast<std::int64_t>(frames[k]) * 1'000'000'000 / 48'000);
      const auto buffer = static_cast<int>(k + 100 - times.size());
      const Time heardEnd = (buffer + 1) * 10ms;
      EXPECT_LE(std::chrono::abs(end - heardEnd), c.tolerance) << "buffer " << k;
    }
    r->cancel();
    r->sampleHandlerQueue().sync([] {});
  }
}

TEST_F(SystemAudioRecorderTest, ARestartWaitsForTheRestartedVideosFirstFrame) {
  const Time t = 1000s;
  std::optional<double> frame = 1000.0;
  auto r = receivingRecorder();
  r->alignToPicture([&frame] { return frame; });
  feed(*r, t);
  r->resetForRestart();
  feed(*r, t + 2s);  // the first take's frame still stands
  frame = 1002.01;
  feed(*r, t + 2s + 10ms);
  EXPECT_EQ(outputTimes(), (std::vector<Time>{0ms})) << "only the buffer from the new frame on";
  EXPECT_EQ(writers.latest()->frames, (std::vector<std::uint64_t>{480}));
  r->cancel();
  r->sampleHandlerQueue().sync([] {});
}

TEST_F(SystemAudioRecorderTest, ABusyWriterKeepsTheNewestSixtyFourBuffers) {
  auto r = receivingRecorder();
  feed(*r, 1s);
  writers.setReady(false);
  for (int i = 1; i <= 70; ++i) feed(*r, 1s + i * 10ms);
  EXPECT_EQ(r->droppedSampleCount(), 6);
  writers.setReady(true);
  feed(*r, 1s + 710ms);
  const auto times = outputTimes();
  ASSERT_EQ(times.size(), 66u);
  EXPECT_EQ(times[1], 710ms) << "the arriving buffer goes first";
  EXPECT_EQ(times[2], 70ms) << "then the oldest kept one";
  EXPECT_EQ(times.back(), 700ms);
  test::LogCapture log;
  EXPECT_EQ(r->complete(), file());
  EXPECT_EQ(log.count("SystemAudioRecorder: dropped 6 audio sample(s) due to backpressure"), 1u);
  EXPECT_EQ(r->complete(), file()) << "a second completion finishes nothing again";
  EXPECT_TRUE(writers.latest()->finished);
}

TEST_F(SystemAudioRecorderTest, WithoutBuffersThereIsNoFile) {
  auto r = receivingRecorder();
  test::LogCapture log;
  EXPECT_EQ(r->complete(), std::nullopt);
  EXPECT_EQ(log.count("SystemAudioRecorder: no system audio file to upload (samples=0)"), 1u);
  EXPECT_EQ(writers.created(), 0u);
}

TEST_F(SystemAudioRecorderTest, ARestartDeletesTheFileAndStartsAgainAtZero) {
  auto r = receivingRecorder();
  feed(*r, 5s);
  feed(*r, 5s + 10ms);
  r->resetForRestart();
  EXPECT_FALSE(std::filesystem::exists(file()));
  feed(*r, 9s);
  EXPECT_EQ(writers.created(), 2u);
  EXPECT_EQ(outputTimes(), std::vector<Time>{0ms});
  EXPECT_EQ(r->complete(), file());
}

TEST_F(SystemAudioRecorderTest, AWriterThatFailsLosesTheTrack) {
  auto r = receivingRecorder();
  feed(*r, 1s);
  writers.failWriter("disk full");
  feed(*r, 1s + 10ms);
  EXPECT_EQ(r->appendedSampleCount(), 1);
  try {
    r->complete();
    FAIL() << "nothing thrown";
  } catch (const SystemAudioRecordingError& e) {
    EXPECT_EQ(e.errorDescription(), "System audio writer failed: disk full");
  }
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SystemAudioRecorderTest, BuffersWaitForTheStreamToBeAttachedAndForAFormat) {
  auto r = SystemAudioRecorder::create("rec-1", true, {writers, tempFiles});
  feed(*r, 1s);
  EXPECT_EQ(writers.created(), 0u) << "not yet receiving";
  r->beginReceivingSamples();
  auto formatless = buffer(2s);
  formatless.sampleRate = 0;
  test::LogCapture log;
  r->sampleHandlerQueue().sync([&] { r->processSampleBuffer(formatless); });
  EXPECT_EQ(log.count("SystemAudioRecorder: sample handling failed — System audio writer failed: "
                      "Missing audio format description"),
            1u);
  feed(*r, 3s);
  EXPECT_EQ(outputTimes(), std::vector<Time>{0ms});
}

struct FixedProbe : AudioOutputProbe {
  explicit FixedProbe(std::optional<bool> headphones) : headphones(headphones) {}
  std::optional<bool> defaultOutputIsHeadphones() const override { return headphones; }
  std::optional<bool> headphones;
};

TEST_F(SystemAudioRecorderTest, SystemAudioIsLeftOutWhenTheMicrophoneHearsTheSpeakers) {
  struct Case {
    const char* name;
    bool setting;
    const char* microphone;
    std::optional<bool> headphones;
    bool enabled;
    const char* line;
  };
  const Case cases[] = {
      {"setting off", false, "off", true, false, "System audio disabled — continuing without system audio capture"},
      {"speakers, microphone on", true, "mic", false, false,
       "System audio skipped — you're on speakers with the mic on, so your mic already captures those sounds."},
      {"no known output, microphone on", true, "mic", std::nullopt, false, "System audio skipped"},
      {"headphones, microphone on", true, "mic", true, true, "System audio recorder prepared for main stream attachment"},
      {"speakers, microphone off", true, "off", false, true, "System audio recorder prepared"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults->set(std::string(RecordingPreferences::kSystemAudioKey), DefaultsValue(c.setting));
    defaults->set(std::string(RecordingPreferences::kMicrophoneSourceKey), DefaultsValue(std::string(c.microphone)));
    RecordingPreferences preferences(*defaults, std::make_shared<FixedProbe>(c.headphones), std::nullopt);
    RecordingState state(*defaults);
    test::LogCapture log;
    SystemAudioRecordingOperation::prepareForCapture(state, preferences, {writers, tempFiles});
    EXPECT_EQ(static_cast<bool>(state.systemAudioRecorder), c.enabled);
    EXPECT_EQ(log.count(c.line), 1u);
  }
}

}  // namespace
}  // namespace quendix
