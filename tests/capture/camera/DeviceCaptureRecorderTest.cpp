#include "capture/camera/DeviceCaptureRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/LogCapture.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "platform/audio/fake/FakeAudioFileWriter.h"
#include "platform/camera/fake/FakeDeviceCaptureSession.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Size = DeviceCaptureRecorder::Size;

TEST(DeviceCanvasTest, CanvasFromTheFirstFrame) {
  const std::vector<std::pair<Size, Size>> cases = {
      {{1, 1}, {2, 2}},          {{1, 500}, {2, 2}},         {{5000, 3000}, {4096, 2456}},
      {{1179, 2556}, {1178, 2556}}, {{1170, 2532}, {1170, 2532}}, {{2532, 1170}, {2532, 1170}},
  };
  for (const auto& [frame, canvas] : cases) {
    EXPECT_EQ(DeviceCaptureRecorder::canvasFor(frame.width, frame.height), canvas)
        << frame.width << "x" << frame.height;
  }
  EXPECT_EQ(DeviceCaptureRecorder::fourCharacterText(875704438), "420v");
  EXPECT_EQ(DeviceCaptureRecorder::fourCharacterText(0x0A0B0C0D), std::to_string(0x0A0B0C0D));
  EXPECT_EQ(DeviceCaptureRecorder::fourCharacterText(0xFF000000), "");
  EXPECT_EQ(DeviceCaptureRecorder::formatText({1920, 1080, 875704438, {{1, 30}, {60, 60}}}),
            "1920x1080 420v fps=[1-30,60-60]");
}

// A recorder over a fake phone and in-memory writers, on a virtual clock.
class DeviceRecorderTest : public ::testing::Test {
 protected:
  DeviceRecorderTest() {
    folder_ = std::filesystem::temp_directory_path() / ("quendix-device-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(videoURL()) << "fragmented mp4 bytes";  // what the real writer leaves
  }
  ~DeviceRecorderTest() override {
    loop_.runPending();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path videoURL() const { return folder_ / "video.mp4"; }
  std::filesystem::path audioURL() const { return folder_ / "device-audio.m4a"; }

  std::shared_ptr<DeviceCaptureRecorder> make(FakeDeviceCaptureSession::Script script = {}) {
    phone_ = std::make_shared<FakeDeviceCaptureSession>(std::move(script));
    sessions_.add("phone", phone_);
    DeviceCaptureRecorder::Environment env{FakeAssetWriter::factory(&writers_), &audioFiles_};
    auto recorder = DeviceCaptureRecorder::make(sessions_.open("phone"), DeviceKind::iPhone,
                                                videoURL(), audioURL(), env);
    recorder->setOnInterruption([this](const DeviceCaptureError& e) { interruptions_.push_back(e); });
    return recorder;
  }
  // Starts on a worker; `whileWaiting` runs once the start waits.
  std::exception_ptr start(DeviceCaptureRecorder& recorder, const std::function<void()>& whileWaiting) {
    std::exception_ptr error;
    const auto armed = clock_.pendingTimers();
    std::thread worker([&] {
      try {
        recorder.start(10s);
      } catch (...) {
        error = std::current_exception();
      }
    });
    clock_.waitForPendingTimers(armed + 1);  // this start's time-out is armed
    whileWaiting();
    worker.join();
    return error;
  }
  std::shared_ptr<DeviceCaptureRecorder> started() {
    auto recorder = make();
    EXPECT_FALSE(start(*recorder, [&] { frame(1170, 2532); }));
    return recorder;
  }
  void frame(int w, int h) { phone_->pushVideo(w, h, MediaTime::hostNow()); }
  FakeAssetWriter& writer() { return *writers_.back(); }

  MainLoop loop_;
  VirtualClock clock_;
  ScopedClock scoped_{clock_};
  test::LogCapture log_;
  std::filesystem::path folder_;
  std::shared_ptr<FakeDeviceCaptureSession> phone_;
  FakeDeviceCaptureSessions sessions_;
  std::vector<std::shared_ptr<FakeAssetWriter>> writers_;
  FakeAudioFileWriterFactory audioFiles_;
  std::vector<DeviceCaptureError> interruptions_;
};

TEST_F(DeviceRecorderTest, FirstFrameRace) {
  {
    SCOPED_TRACE("a frame before the time-out starts the recording");
    auto recorder = make();
    EXPECT_FALSE(start(*recorder, [&] { frame(1170, 2532); }));
    EXPECT_EQ(recorder->currentStats().framesWritten, 1);
    clock_.advance(11s);  // the time-out firing afterwards has no effect
    EXPECT_TRUE(interruptions_.empty());
    recorder->cancel();
  }
  {
    SCOPED_TRACE("no frame: the time-out fails the start and cancels");
    auto recorder = make();
    auto error = start(*recorder, [&] { clock_.advance(10s); });
    ASSERT_TRUE(error);
    try {
      std::rethrow_exception(error);
    } catch (const DeviceCaptureError& e) {
      EXPECT_EQ(e, DeviceCaptureError::noVideoFrames(DeviceKind::iPhone));
    }
    // The stop runs on the recorder's session queue.
    for (int i = 0; i < 1000 && phone_->isRunning(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(phone_->isRunning());
  }
  {
    SCOPED_TRACE("an unplug while waiting fails the start, not the owner");
    auto recorder = make();
    auto error = start(*recorder, [&] { phone_->emitEvent(DeviceCaptureSession::Event::disconnected); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), DeviceCaptureError);
    loop_.runPending();
    EXPECT_TRUE(interruptions_.empty());
  }
  {
    SCOPED_TRACE("finishing while waiting cancels the start; finish has no frames");
    auto recorder = make();
    std::optional<DeviceCaptureError> finishError;
    auto error = start(*recorder, [&] {
      try {
        recorder->finish();
      } catch (const DeviceCaptureError& e) {
        finishError = e;
      }
    });
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    EXPECT_EQ(finishError, DeviceCaptureError::noVideoFrames(DeviceKind::iPhone));
  }
}

TEST_F(DeviceRecorderTest, TurningTheDeviceLetterboxesAndRecordsEachChange) {
  auto recorder = started();
  clock_.advance(1500ms);
  frame(1170, 2532);
  frame(2532, 1170);  // turned: same instant, dropped as not later, but the change counts
  clock_.advance(100ms);
  frame(2532, 1170);
  clock_.advance(1s);
  frame(1170, 2532);  // back upright
  const auto stats = recorder->currentStats();
  ASSERT_EQ(stats.orientationChanges.size(), 2u);
  EXPECT_EQ(stats.orientationChanges[0],
            (DeviceOrientationChange{1500, 2532, 1170, device_canvas::Orientation::landscape}));
  EXPECT_EQ(stats.orientationChanges[1],
            (DeviceOrientationChange{2600, 1170, 2532, device_canvas::Orientation::portrait}));
  EXPECT_EQ(stats.framesLetterboxed, 1);
  EXPECT_EQ(stats.framesDropped, 1);
  EXPECT_EQ(stats.canvas, (Size{1170, 2532}));
  for (const auto& s : writer().appended()) {
    EXPECT_EQ(s.imageBuffer()->width(), 1170);
    EXPECT_EQ(s.imageBuffer()->height(), 2532);
  }
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Frame size changed to 2532x1170 (landscape) at 1500 ms"));
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Writing video.mp4: 1170x2532 H.264 from first frame 1170x2532"));
  recorder->cancel();
}

TEST_F(DeviceRecorderTest, PauseCutsTheTimeOutOfTheVideo) {
  auto recorder = started();
  const auto first = writer().appended().front().presentationTimeStamp();
  recorder->pause();
  (void)recorder->currentStats();
  clock_.advance(1s);
  frame(1170, 2532);  // received, not written
  clock_.advance(2s);
  recorder->resume();
  (void)recorder->currentStats();
  EXPECT_NEAR(recorder->recordedDuration(), 0.0, 1e-6);
  clock_.advance(1s);
  frame(1170, 2532);
  const auto stats = recorder->currentStats();
  EXPECT_EQ(stats.framesReceived, 3);
  EXPECT_EQ(stats.framesWritten, 2);
  const auto appended = writer().appended();
  EXPECT_NEAR((appended.back().presentationTimeStamp() - first).seconds(), 1.0, 1e-6);
  EXPECT_NEAR(recorder->recordedDuration(), 1.0, 1e-6);
  recorder->cancel();
}

TEST_F(DeviceRecorderTest, FramesTheInputCannotTakeAreDropped) {
  auto recorder = started();
  frame(1170, 2532);  // same time as the first
  writer().setReady(false);
  clock_.advance(1s);
  frame(1170, 2532);
  phone_->pushDroppedVideo();
  const auto stats = recorder->currentStats();
  EXPECT_EQ(stats.framesDropped, 3);
  EXPECT_EQ(stats.framesWritten, 1);
  recorder->cancel();
}

TEST_F(DeviceRecorderTest, FinishingExtendsTheVideoOnlyWhenTheLastPictureIsOld) {
  for (const auto& [gap, extra] : std::vector<std::pair<Clock::Duration, int>>{{2s, 1}, {30ms, 0}}) {
    auto recorder = started();
    clock_.advance(gap);
    const auto output = recorder->finish();
    EXPECT_EQ(writer().appended().size(), 1u + extra);
    EXPECT_EQ(output.stats.framesWritten, 1 + extra);
    if (extra) {
      EXPECT_NEAR((writer().appended().back().presentationTimeStamp() -
                   writer().appended().front().presentationTimeStamp()).seconds(), 2.0, 1e-6);
    }
    EXPECT_TRUE(output.problems.empty());
    EXPECT_EQ(writer().status(), AssetWriterStatus::completed);
  }
}

TEST_F(DeviceRecorderTest, BrokenVideoStillDeliversWhatHasData) {
  {
    auto recorder = started();
    writer().failNow(MediaError(MediaError::kWriterDomain, 5, "Input/output error"));
    const auto output = recorder->finish();
    EXPECT_EQ(output.problems, std::vector<std::string>{"The video couldn’t be finished cleanly, so "
                                                        "the last moments may be missing."});
    EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Video did not close cleanly (status 3): Input/output error"));
  }
  {
    std::filesystem::remove(videoURL());
    auto recorder = started();
    try {
      recorder->finish();
      FAIL() << "finished without video data";
    } catch (const DeviceCaptureError& e) {
      EXPECT_EQ(e, DeviceCaptureError::writerFailed("no video data was written"));
    }
  }
}

TEST_F(DeviceRecorderTest, InterruptionsReachTheOwnerOnce) {
  auto recorder = started();
  phone_->emitEvent(DeviceCaptureSession::Event::runtimeError, "media services were reset");
  phone_->emitEvent(DeviceCaptureSession::Event::disconnected);
  writer().failAppends(1, MediaError(MediaError::kWriterDomain, 28, "The disk is full."));
  clock_.advance(1s);
  frame(1170, 2532);
  (void)recorder->currentStats();
  loop_.runPending();
  ASSERT_EQ(interruptions_.size(), 1u);
  EXPECT_EQ(interruptions_[0], DeviceCaptureError::captureStopped("media services were reset"));
  recorder->cancel();
}

TEST_F(DeviceRecorderTest, DeviceAudioFollowsTheVideo) {
  struct Case {
    int rate, channels;
    double fileRate;
    std::uint32_t fileChannels, bitRate;
    std::string format;
  };
  const std::vector<Case> cases = {{44100, 1, 44100, 1, 96000, "44100 Hz, 1 ch, lpcm"},
                                   {48000, 2, 48000, 2, 128000, "48000 Hz, 2 ch, lpcm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    auto recorder = make();
    EXPECT_FALSE(start(*recorder, [&] {
      phone_->pushAudio(MediaTime::hostNow() - MediaTime::make(1, 10), 480, c.rate, c.channels);
      frame(1170, 2532);
    }));
    const auto now = MediaTime::hostNow();
    phone_->pushAudio(now, 480, c.rate, c.channels);
    phone_->pushAudio(now + MediaTime::make(1, 1000), 480, c.rate, c.channels);  // overlaps
    phone_->pushAudio(now + MediaTime::make(480, c.rate), 480, c.rate, c.channels);
    const auto output = recorder->finish();
    EXPECT_EQ(output.stats.audioSamplesReceived, 4);
    EXPECT_EQ(output.stats.audioBuffersWritten, 2);
    EXPECT_EQ(output.stats.audioFormat, c.format);
    EXPECT_EQ(output.deviceAudioURL, audioURL());
    const auto record = audioFiles_.record(audioURL());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sampleRate, c.fileRate);
    EXPECT_EQ(record->channels, c.fileChannels);
    EXPECT_EQ(record->bitRate, c.bitRate);
    EXPECT_EQ(record->framesWritten, 960u);
  }
}

TEST_F(DeviceRecorderTest, DeviceAudioThatFailsIsLeftOut) {
  audioFiles_.fail(FakeAudioFileWriterFactory::Step::write, -1);
  auto recorder = started();
  phone_->pushAudio(MediaTime::hostNow(), 480);
  const auto output = recorder->finish();
  EXPECT_FALSE(output.deviceAudioURL);
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Device audio append failed — continuing without it"));
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Device audio not kept (status 3)"));
  EXPECT_FALSE(output.stats.description().empty());
}

}  // namespace
}  // namespace quendix
