#include <gtest/gtest.h>

#include "capture/screen/AIInferenceVideoRecorder.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "platform/video_writer/TestFrames.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "support/LogCapture.h"
#include "support/MachineProcesses.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// Hands out the fake provider's streams, holding their start when asked, so
// that a test can act while a start waits for its stream.
class HoldingProvider final : public ScreenCaptureProvider {
 public:
  FakeScreenCaptureProvider fake;
  std::atomic<bool> holdStarts{false};

  ShareableContent shareableContent(bool a, bool b) override { return fake.shareableContent(a, b); }
  std::vector<Rect> screenFrames() override { return fake.screenFrames(); }
  std::vector<std::shared_ptr<CaptureDisplay>> displays() override { return fake.displays(); }
  std::optional<Point> pointerLocation() override { return fake.pointerLocation(); }
  std::shared_ptr<const WindowIcon> windowIcon(std::uint32_t id, int edge) override {
    return fake.windowIcon(id, edge);
  }
  std::shared_ptr<CaptureStream> makeStream(
      ContentFilter filter, StreamConfiguration configuration,
      std::weak_ptr<CaptureStreamDelegate> delegate) override {
    auto stream = fake.makeStream(std::move(filter), std::move(configuration), std::move(delegate));
    if (holdStarts) fake.streams().back()->holdStart();
    return stream;
  }
};

class AIInferenceVideoRecorderTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto display = std::make_shared<CaptureDisplay>();
    display->displayID = 1;
    display->frame = {0, 0, 1600, 1000};
    display->pixelWidth = 3200;
    display->pixelHeight = 2000;
    display->isPrimary = true;
    provider.fake.setContent({.displays = {display}, .windows = {}, .applications = {}});
    provider.fake.setScreenFrames({display->frame});
    recorder = AIInferenceVideoRecorder::make(
        {provider, FakeAssetWriter::factory(&writers), *tempFiles, *settings});
  }
  void TearDown() override {
    recorder->cancel();
    recorder.reset();
    std::filesystem::remove_all(folder);
  }

  AIInferenceVideoRecorder::Target target(std::optional<Rect> region = std::nullopt) {
    AIInferenceVideoRecorder::Target t;
    t.displayId = 1;
    t.captureRegion = region;
    return t;
  }
  std::shared_ptr<FakeCaptureStream> stream() { return provider.fake.streams().back(); }
  void deliver(MediaTime pts, FrameStatus status = FrameStatus::complete) {
    stream()->deliver(FakeCaptureStream::frame(picture, pts, status));
  }
  // Waits until the frames handed in so far reached the writer.
  std::vector<double> written() {
    recorder->outputURL();  // a round trip through the writer queue
    std::vector<double> out;
    for (const auto& s : writers.back()->appended())
      out.push_back(s.presentationTimeStamp().seconds());
    return out;
  }
  // Waits until every stream, and every companion made from one, handed its
  // samples to the recorder, which passes them on to its writer queue.
  void settle() {
    for (const auto& s : provider.fake.streams()) {
      s->waitForDelivery();
      for (const auto& companion : s->companions()) companion->waitForDelivery();
    }
  }

  test::LogCapture log;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ai-recorder-test-" + std::to_string(::getpid()));
  std::unique_ptr<UserDefaults> settings = UserDefaults::inMemory();
  std::unique_ptr<TempFileManager> tempFiles =
      std::make_unique<TempFileManager>(folder, nullptr, test::machineProcesses());
  HoldingProvider provider;
  std::vector<std::shared_ptr<FakeAssetWriter>> writers;
  std::shared_ptr<const PixelBuffer> picture = test::solidNv12(64, 36, 128, 128, 128);
  std::shared_ptr<AIInferenceVideoRecorder> recorder;
};

TEST(AIInferenceVideoBitRate, FollowsThePictureSizeBetweenItsLimits) {
  const struct {
    double width, height;
    std::int64_t bitRate;
  } cases[] = {{640, 360, 600'000},     {960, 540, 600'000},     {1280, 720, 800'000},
               {1440, 900, 949'000},    {1512, 982, 1'015'000},  {1920, 1080, 1'200'000},
               {2560, 1440, 1'600'000}, {3840, 2160, 2'400'000}, {1, 1, 600'000}};
  for (const auto& c : cases) {
    EXPECT_EQ(AIInferenceVideoRecorder::averageBitRate(c.width, c.height), c.bitRate)
        << c.width << "x" << c.height;
  }
}

TEST_F(AIInferenceVideoRecorderTest,
       CapturesInEvenPointsFourTimesASecondAndASecondStartDoesNothing) {
  recorder->startCapture(target(Rect{100, 100, 1001, 501}), "rec-1");
  EXPECT_TRUE(recorder->isCapturing());
  EXPECT_EQ(recorder->outputPixelSize().width, 1000);
  EXPECT_EQ(recorder->outputPixelSize().height, 500);
  const StreamConfiguration& config = stream()->configuration();
  EXPECT_EQ(config.width, 1000) << "points, not the display's pixels";
  EXPECT_EQ(config.minimumFrameInterval, MediaTime::make(1, 4));
  EXPECT_EQ(config.queueDepth, 2);
  EXPECT_TRUE(config.showsCursor);
  EXPECT_FALSE(config.capturesAudio);
  EXPECT_EQ(recorder->outputURL()->filename(), "ai-inference-video.mp4");

  recorder->startCapture(target(), "rec-1");
  EXPECT_EQ(provider.fake.streams().size(), 1u);
  EXPECT_EQ(writers.size(), 1u);
}

TEST_F(AIInferenceVideoRecorderTest, OnlyCompleteFramesAreWrittenAndNoFrameGivesNoFile) {
  recorder->startCapture(target(), "rec-1");
  deliver(MediaTime::hostNow(), FrameStatus::idle);
  deliver(MediaTime::hostNow(), FrameStatus::blank);
  settle();
  EXPECT_TRUE(written().empty());
  recorder->stopCapture();
  EXPECT_EQ(recorder->finishWriting(), std::nullopt);
  EXPECT_EQ(recorder->outputURL(), std::nullopt);
}

TEST_F(AIInferenceVideoRecorderTest, APauseCutsItsHostTimeSpanNotTheDistanceBetweenFrames) {
  recorder->startCapture(target(), "rec-1");
  const MediaTime first = MediaTime::hostNow();
  deliver(first);
  settle();
  // The recorder reads the clock itself: the pause it measures lies
  // between these brackets, however slowly the machine runs.
  const MediaTime beforePause = MediaTime::hostNow();
  recorder->pause();
  const MediaTime afterPause = MediaTime::hostNow();
  deliver(MediaTime::hostNow());       // dropped while paused
  std::this_thread::sleep_for(200ms);  // a pause long enough to tell from none
  const MediaTime beforeResume = MediaTime::hostNow();
  recorder->resume();
  const MediaTime afterResume = MediaTime::hostNow();
  // A still screen: the next frame comes a second after the first.
  deliver(first + MediaTime::makeWithSeconds(1.0, 600));
  deliver(first + MediaTime::makeWithSeconds(1.0, 600));  // same time: too soon, never written
  settle();
  const auto out = written();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 0);
  const double longest = (afterResume - beforePause).seconds();
  const double shortest = (beforeResume - afterPause).seconds();
  EXPECT_GE(out[1], 1.0 - longest - 1e-3);
  EXPECT_LE(out[1], 1.0 - shortest + 1e-3);

  recorder->stopCapture();
  auto file = recorder->finishWriting();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "ai-inference-video.mp4");
  EXPECT_EQ(writers[0]->status(), AssetWriterStatus::completed);
}

// However late a capture slot comes, no two frames are closer than the
// video's quarter second: a picture that comes sooner waits, and a newer
// one takes its place; once the screen stood still until a quarter second
// after the last frame, it is written there.
TEST_F(AIInferenceVideoRecorderTest, NoTwoFramesAreCloserThanAQuarterSecond) {
  recorder->startCapture(target(), "rec-1");
  const MediaTime zero = MediaTime::hostNow();
  std::vector<std::shared_ptr<const PixelBuffer>> pictures;
  for (int luma : {20, 60, 100, 140, 180})
    pictures.push_back(test::solidNv12(64, 36, luma, 128, 128));
  struct Sample {
    double at;
    int picture;  // -1: an idle sample
  };
  const Sample samples[] = {{0, 0}, {0.1, 1}, {0.2, 2}, {0.3, -1}, {0.4, 3}, {0.6, 4}, {0.7, -1}};
  for (const Sample& sample : samples) {
    const MediaTime at = zero + MediaTime::makeWithSeconds(sample.at, MediaTime::kHostTimescale);
    stream()->deliver(sample.picture < 0
                          ? FakeCaptureStream::frame(nullptr, at, FrameStatus::idle)
                          : FakeCaptureStream::frame(pictures[std::size_t(sample.picture)], at));
  }
  ASSERT_TRUE(test::waitUntil([&] {
    written();
    return writers.back()->unchangedThrough().isValid() &&
           writers.back()->unchangedThrough().seconds() > 0.65;
  }));
  const auto appended = writers.back()->appended();
  const std::pair<double, int> expected[] = {{0, 0}, {0.25, 2}, {0.6, 4}};
  ASSERT_EQ(appended.size(), std::size(expected));
  for (std::size_t i = 0; i < appended.size(); ++i) {
    EXPECT_NEAR(appended[i].presentationTimeStamp().seconds(), expected[i].first, 1e-3) << i;
    EXPECT_EQ(appended[i].imageBuffer(), pictures[std::size_t(expected[i].second)]) << i;
  }
  EXPECT_NEAR(writers.back()->unchangedThrough().seconds(), 0.7, 1e-3);
}

// The screen changes while paused and stands still after the resume: the
// stream is asked for a new picture, and the frame from before the pause
// is vouched for no further until one comes.
TEST_F(AIInferenceVideoRecorderTest, AResumeWaitsForANewPictureOfTheScreen) {
  recorder->startCapture(target(), "rec-1");
  deliver(MediaTime::hostNow());
  ASSERT_TRUE(test::waitUntil([&] { return written().size() == 1; }));
  recorder->pause();
  const auto changed = test::solidNv12(64, 36, 235, 128, 128);
  stream()->deliver(FakeCaptureStream::frame(changed, MediaTime::hostNow()));  // left out
  EXPECT_EQ(stream()->refreshCalls(), 0);
  recorder->resume();
  EXPECT_EQ(stream()->refreshCalls(), 1) << "the resume asks for a new picture";
  const MediaTime resumed = MediaTime::hostNow();
  deliver(resumed + MediaTime::makeWithSeconds(0.5, 600), FrameStatus::idle);
  stream()->deliver(
      FakeCaptureStream::frame(changed, resumed + MediaTime::makeWithSeconds(0.6, 600)));
  ASSERT_TRUE(test::waitUntil([&] { return written().size() == 2; }));
  EXPECT_FALSE(writers.back()->unchangedThrough().isValid())
      << "the frame from before the pause was vouched for after it";
  EXPECT_EQ(writers.back()->appended()[1].imageBuffer(), changed);
  deliver(resumed + MediaTime::makeWithSeconds(0.8, 600), FrameStatus::idle);
  EXPECT_TRUE(test::waitUntil([&] {
    written();
    return writers.back()->unchangedThrough() >
           writers.back()->appended()[1].presentationTimeStamp();
  })) << "the new picture is vouched for";
}

// Started with the main video, the companion learns its time 0 later: what
// stands at 0 is the picture of that moment, never one captured before it
// (the countdown) nor one stamped earlier than its capture.
TEST_F(AIInferenceVideoRecorderTest, TheFirstFrameIsThePictureThatStandsAtTheMainVideosTimeZero) {
  const auto countdown = test::solidNv12(64, 36, 40, 128, 128);
  const auto atZero = test::solidNv12(64, 36, 120, 128, 128);
  const auto later = test::solidNv12(64, 36, 200, 128, 128);
  struct Sample {
    double at;                                   // seconds from time 0
    std::shared_ptr<const PixelBuffer> picture;  // null: an idle sample
  };
  struct Case {
    const char* name;
    bool toldBeforeStart;
    std::vector<Sample> beforeTold, afterTold;
    std::vector<std::pair<double, std::shared_ptr<const PixelBuffer>>> expected;
    double vouchedThrough;  // negative: nothing vouched
  };
  const Case cases[] = {
      {"the first picture captured from time 0 on",
       false,
       {{-0.2, countdown}, {0.1, atZero}},
       {{0.35, later}},
       {{0, atZero}, {0.35, later}},
       -1},
      {"a screen still since before time 0 keeps its picture",
       false,
       {{-0.2, atZero}},
       {{-0.05, nullptr}, {0.05, nullptr}},
       {{0, atZero}},
       0.05},
      {"time 0 told while the start was on its way",
       true,
       {{-0.1, countdown}, {0.2, atZero}},
       {},
       {{0, atZero}},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaTime zero = MediaTime::hostNow();
    if (c.toldBeforeStart) recorder->alignToTimeZero(zero.seconds());
    auto t = target();
    t.awaitsTimeZero = true;
    recorder->startCapture(t, "rec-1");
    auto at = [&](double seconds) {
      return zero + MediaTime::makeWithSeconds(seconds, MediaTime::kHostTimescale);
    };
    auto hand = [&](const Sample& sample) {
      stream()->deliver(sample.picture
                            ? FakeCaptureStream::frame(sample.picture, at(sample.at))
                            : FakeCaptureStream::frame(nullptr, at(sample.at), FrameStatus::idle));
    };
    for (const Sample& sample : c.beforeTold) hand(sample);
    settle();
    if (!c.toldBeforeStart) {
      EXPECT_TRUE(written().empty()) << "nothing is written before time 0 is known";
      recorder->alignToTimeZero(zero.seconds());
    }
    for (const Sample& sample : c.afterTold) hand(sample);
    settle();
    written();
    const auto appended = writers.back()->appended();
    ASSERT_EQ(appended.size(), c.expected.size());
    for (std::size_t i = 0; i < appended.size(); ++i) {
      EXPECT_NEAR(appended[i].presentationTimeStamp().seconds(), c.expected[i].first, 1e-3) << i;
      EXPECT_EQ(appended[i].imageBuffer(), c.expected[i].second) << i;
    }
    if (c.vouchedThrough >= 0) {
      EXPECT_NEAR(writers.back()->unchangedThrough().seconds(), c.vouchedThrough, 1e-3);
    }
    recorder->cancel();
  }
}

// The stream runs before the writer is made, which a busy machine makes
// slow: what it captures meanwhile waits for the writer, the picture of
// time 0 among it, whether time 0 is told meanwhile or after. The older
// pictures before time 0 are let go meanwhile: each holds one of the
// stream's few pictures in flight, and with all of them held it would take
// the picture of time 0 only once the writer is ready.
TEST_F(AIInferenceVideoRecorderTest, PicturesTakenWhileTheWriterIsMadeWaitForIt) {
  const auto countdown = test::solidNv12(64, 36, 40, 128, 128);
  const auto atZero = test::solidNv12(64, 36, 120, 128, 128);
  for (const bool toldMeanwhile : {true, false}) {
    SCOPED_TRACE(toldMeanwhile ? "time 0 told while the writer is made" : "told after");
    const MediaTime zero = MediaTime::hostNow();
    auto at = [&](double seconds) {
      return zero + MediaTime::makeWithSeconds(seconds, MediaTime::kHostTimescale);
    };
    const std::size_t writersBefore = writers.size();
    auto t = target();
    t.awaitsTimeZero = true;
    bool capturing = false;
    t.capturing = [&] {
      capturing = true;
      EXPECT_EQ(writers.size(), writersBefore) << "the stream runs before the writer is made";
      std::vector<std::weak_ptr<const PixelBuffer>> older;
      for (const double seconds : {-0.6, -0.35}) {
        auto picture = test::solidNv12(64, 36, 60, 128, 128);
        older.push_back(picture);
        stream()->deliver(FakeCaptureStream::frame(std::move(picture), at(seconds)));
      }
      stream()->deliver(FakeCaptureStream::frame(countdown, at(-0.1)));
      stream()->deliver(FakeCaptureStream::frame(atZero, at(0.05)));
      if (toldMeanwhile) recorder->alignToTimeZero(zero.seconds());
      settle();
      recorder->outputURL();  // the writer queue took them
      for (const auto& picture : older) EXPECT_TRUE(picture.expired()) << "an older one is held";
    };
    recorder->startCapture(t, "rec-1");
    ASSERT_TRUE(capturing);
    if (!toldMeanwhile) {
      EXPECT_TRUE(written().empty()) << "nothing is written before time 0 is known";
      recorder->alignToTimeZero(zero.seconds());
    }
    settle();
    written();
    const auto appended = writers.back()->appended();
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0].presentationTimeStamp().seconds(), 0.0);
    EXPECT_EQ(appended[0].imageBuffer(), atZero);
    recorder->cancel();
  }
}

// Given the main video's stream, the companion is made from its grabs at
// its own rate and pointer; a main stream that has stopped leaves it a
// capture of its own.
TEST_F(AIInferenceVideoRecorderTest, TheMainVideosStreamServesTheCompanionWhenItRuns) {
  for (const bool mainStopped : {false, true}) {
    SCOPED_TRACE(mainStopped ? "the main stream has stopped" : "the main stream runs");
    auto main =
        provider.fake.makeStream(ContentFilter::displayExcludingWindows(
                                     provider.fake.shareableContent(false, false).displays[0], {}),
                                 StreamConfiguration{}, std::weak_ptr<CaptureStreamDelegate>());
    auto fakeMain = provider.fake.streams().back();
    if (mainStopped) fakeMain->stopBySystem(MediaError(MediaError::kCaptureDomain, 1, "gone"));
    const auto streamsBefore = provider.fake.streams().size();
    auto t = target();
    t.source = main;
    recorder->startCapture(t, "rec-1");
    if (mainStopped) {
      EXPECT_TRUE(fakeMain->companions().empty());
      EXPECT_EQ(provider.fake.streams().size(), streamsBefore + 1) << "a capture of its own";
    } else {
      ASSERT_EQ(fakeMain->companions().size(), 1u);
      EXPECT_EQ(provider.fake.streams().size(), streamsBefore) << "no second capture";
      const auto& config = fakeMain->companions()[0]->configuration();
      EXPECT_EQ(config.minimumFrameInterval, MediaTime::make(1, 4));
      EXPECT_TRUE(config.showsCursor);
      fakeMain->companions()[0]->deliver(FakeCaptureStream::frame(picture, MediaTime::hostNow()));
      settle();
      EXPECT_EQ(written().size(), 1u);
    }
    recorder->cancel();
  }
}

TEST_F(AIInferenceVideoRecorderTest, ACancelDuringAStartTearsDownTheStreamItStarts) {
  struct Case {
    const char* name;
    std::optional<MediaError> startError;
  };
  const Case cases[] = {
      {"the stream still starts", std::nullopt},
      {"the stream fails to start", MediaError(MediaError::kCaptureDomain, 2, "no display")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto streamsBefore = provider.fake.streams().size();
    provider.holdStarts = true;
    auto start =
        Task<>::detached([&](std::stop_token) { recorder->startCapture(target(), "rec-1"); });
    while (provider.fake.streams().size() == streamsBefore || stream()->startCalls() == 0) {
      std::this_thread::sleep_for(5ms);
    }
    recorder->cancel();
    stream()->completeStart(c.startError);
    if (c.startError) {
      EXPECT_THROW(start.value(), MediaError);
    } else {
      EXPECT_NO_THROW(start.value());
      EXPECT_FALSE(stream()->isRunning()) << "torn down";
    }
    EXPECT_FALSE(recorder->isCapturing());
    EXPECT_EQ(recorder->outputURL(), std::nullopt);
    EXPECT_EQ(writers.back()->status(), AssetWriterStatus::cancelled);
    deliver(MediaTime::hostNow());
    settle();
    EXPECT_TRUE(writers.back()->appended().empty());
  }
  // A later start runs normally.
  provider.holdStarts = false;
  recorder->startCapture(target(), "rec-1");
  EXPECT_TRUE(recorder->isCapturing());
}

}  // namespace
}  // namespace quendix
