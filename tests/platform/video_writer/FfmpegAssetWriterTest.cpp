#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "platform/video_writer/MediaProbe.h"
#include "platform/video_writer/TestFrames.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using test::movingNv12;
using test::probeVideo;

VideoOutputSettings smallSettings(int width = 320, int height = 240) {
  VideoOutputSettings s;
  s.width = width;
  s.height = height;
  s.compression.averageBitRate = 1'000'000;
  s.compression.maxKeyFrameIntervalDuration = 1.0;
  s.compression.expectedSourceFrameRate = 60;
  s.compression.maxKeyFrameInterval = 60;
  s.compression.allowFrameReordering = false;
  s.compression.entropyMode = VideoOutputSettings::EntropyMode::cabac;
  return s;
}

// A writer with a deep queue, so that unit tests never wait for readiness.
class FfmpegWriterTest : public ::testing::Test {
 public:
  std::shared_ptr<FfmpegAssetWriter> makeWriter(const std::string& name,
                                                VideoOutputSettings settings = smallSettings(),
                                                bool subpixelMotion = true,
                                                bool weightedPrediction = true) {
    FfmpegAssetWriter::Options options;
    options.queueCapacity = 100'000;
    options.subpixelMotion = subpixelMotion;
    options.weightedPrediction = weightedPrediction;
    path_ = folder_ / name;
    auto writer = FfmpegAssetWriter::make(path_, AssetWriter::FileType::mpeg4, options);
    input_ = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
    input_->setMediaTimeScale(60000);
    writer->setShouldOptimizeForNetworkUse(false);
    writer->setMovieFragmentInterval(MediaTime::make(300, 600));
    EXPECT_TRUE(writer->canAdd(*input_));
    writer->add(input_);
    return writer;
  }

  static void finish(AssetWriter& writer) {
    Continuation<bool> done;
    writer.finishWriting([done] { done.resume(true); });
    ASSERT_TRUE(done.await(std::chrono::seconds(30)).has_value())
        << "finishWriting never completed";
  }

  // A frame at `seconds` on the host clock's timescale, as capture stamps them.
  static SampleBuffer frameAt(double seconds, int phase, int width = 320, int height = 240) {
    return SampleBuffer::video(movingNv12(width, height, phase),
                               MediaTime::makeWithSeconds(seconds, MediaTime::kHostTimescale));
  }

  test::ScratchFolder folder_;
  std::filesystem::path path_;
  std::shared_ptr<AssetWriterInput> input_;
};

TEST_F(FfmpegWriterTest, WritesFragmentedH264WithoutBFramesOnA60000TimeScale) {
  auto writer = makeWriter("steady.mp4");
  ASSERT_TRUE(writer->startWriting()) << writer->error()->errorDescription();
  writer->startSession(MediaTime::zero());
  const int frames = 150;  // 2.5 s at 60 frames a second
  const auto appending = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) ASSERT_TRUE(input_->append(frameAt(i / 60.0, i)));
  input_->markAsFinished();
  finish(*writer);
  // The writer also closes a fragment every half second of its own time,
  // so a slow machine's appending adds some.
  const auto slowCuts = static_cast<int>((std::chrono::steady_clock::now() - appending) /
                                         std::chrono::milliseconds(500));
  ASSERT_EQ(writer->status(), AssetWriterStatus::completed);

  auto v = probeVideo(path_);
  ASSERT_TRUE(v.opened);
  EXPECT_EQ(v.codec, "h264");
  EXPECT_EQ(v.timeBaseNum, 1);
  EXPECT_EQ(v.timeBaseDen, 60000);
  EXPECT_EQ(v.width, 320);
  EXPECT_EQ(v.height, 240);
  ASSERT_EQ(v.packets.size(), static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) EXPECT_EQ(v.packets[i].pts, i * 1000) << "frame " << i;
  EXPECT_EQ(v.decodedFrames, frames);
  EXPECT_EQ(v.decodeErrors, 0);
  EXPECT_EQ(v.bFrames, 0);
  EXPECT_EQ(v.hasBFrames, 0);
  EXPECT_LE(v.maxKeyFrameGapSeconds(), 1.0);
  EXPECT_GE(v.keyFrames(), 3);
  EXPECT_NEAR(v.durationSeconds, 2.5, 0.02);

  // ftyp, an empty moov, then fragments of about half a second, the index last.
  ASSERT_GE(v.boxes.size(), 4u);
  EXPECT_EQ(v.boxes[0], "ftyp");
  EXPECT_EQ(v.boxes[1], "moov");
  EXPECT_TRUE(v.emptyMovieBox);
  EXPECT_TRUE(v.allFragmentsBaseIsMoof);
  EXPECT_GE(v.moofCount, 5);
  EXPECT_LE(v.moofCount, 7 + slowCuts);
  EXPECT_EQ(v.boxes.back(), "mfra");
}

// x264 names the settings it encoded with in the stream itself.
TEST_F(FfmpegWriterTest, WholePixelMotionAndNoWeightedReferencesReachTheEncoder) {
  for (const bool subpixel : {true, false}) {
    SCOPED_TRACE(subpixel);
    // The companion's writer asks for both at once.
    auto writer = makeWriter(subpixel ? "subpixel.mp4" : "whole-pixel.mp4", smallSettings(),
                             subpixel, subpixel);
    ASSERT_TRUE(writer->startWriting()) << writer->error()->errorDescription();
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(input_->append(frameAt(i / 60.0, i)));
    input_->markAsFinished();
    finish(*writer);
    ASSERT_EQ(writer->status(), AssetWriterStatus::completed);
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(" subme=0 ") != std::string::npos, !subpixel);
    EXPECT_EQ(bytes.find(" weightp=0 ") != std::string::npos, !subpixel);
    EXPECT_EQ(probeVideo(path_).decodeErrors, 0);
  }
}

TEST_F(FfmpegWriterTest, KeepsVariableFrameTimesAndForcesKeyFramesByTime) {
  auto writer = makeWriter("sparse.mp4");
  ASSERT_TRUE(writer->startWriting());
  const double start = 1000.0;  // host seconds of the session start
  writer->startSession(MediaTime::makeWithSeconds(start, MediaTime::kHostTimescale));
  // A still screen with a few changes: far fewer than 60 frames in a second.
  const double offsets[] = {0, 0.25, 0.5, 1.9, 2.0, 2.1, 4.75, 4.8, 7.0};
  int phase = 0;
  for (double t : offsets) ASSERT_TRUE(input_->append(frameAt(start + t, phase += 7)));
  finish(*writer);

  auto v = probeVideo(path_);
  ASSERT_EQ(v.packets.size(), std::size(offsets));
  std::optional<std::int64_t> lastKey;
  for (std::size_t i = 0; i < v.packets.size(); ++i) {
    EXPECT_EQ(v.packets[i].pts, std::llround(offsets[i] * 60000)) << "frame " << i;
    bool due = !lastKey || v.packets[i].pts - *lastKey >= 59000;
    if (due) {
      EXPECT_TRUE(v.packets[i].key) << "frame " << i << " comes a second after the last key";
    }
    if (v.packets[i].key) lastKey = v.packets[i].pts;
  }
  EXPECT_EQ(v.bFrames, 0);
}

TEST_F(FfmpegWriterTest, TheLastFrameLastsUntilTheSessionEnds) {
  struct Case {
    const char* name;
    std::optional<double> sessionEnd;
    double duration;
  };
  const Case cases[] = {
      {"session ended a second after the last frame", 3.0, 3.0},
      {"no session end: the last frame lasts one frame time", std::nullopt, 2.0 + 1.0 / 60},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto writer = makeWriter("end-" + std::to_string(n++) + ".mp4");
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int i = 0; i <= 60; ++i) ASSERT_TRUE(input_->append(frameAt(i / 30.0, i)));  // 0 .. 2 s
    if (c.sessionEnd) writer->endSession(MediaTime::makeWithSeconds(*c.sessionEnd, 60000));
    finish(*writer);
    auto v = probeVideo(path_);
    ASSERT_EQ(v.packets.size(), 61u);
    EXPECT_EQ(v.packets.back().pts, 120000);
    EXPECT_NEAR(v.durationSeconds, c.duration, 0.001);
  }
}

// A still screen sends no frames; the file still grows to within half a
// second of now, and what follows a still stretch comes out in order.
TEST_F(FfmpegWriterTest, AStillScreenIsWrittenOutWithinHalfASecond) {
  auto writer = makeWriter("still.mp4");
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(MediaTime::zero());
  for (int i = 0; i <= 30; ++i) ASSERT_TRUE(input_->append(frameAt(i / 60.0, i)));  // 0 .. 0.5 s
  const auto lastFrameAt = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));

  // What a kill now would leave behind.
  const auto copy = folder_ / "copy.mp4";
  std::filesystem::copy_file(path_, copy);
  const double stillFor =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - lastFrameAt).count();
  auto left = probeVideo(copy);
  ASSERT_TRUE(left.opened);
  EXPECT_EQ(left.decodeErrors, 0);
  EXPECT_GE(left.packets.size(), 31u) << "every frame sent is in the file";
  EXPECT_GE(left.durationSeconds, 0.5 + stillFor - 0.6) << "still for " << stillFor << " s";
  EXPECT_EQ(test::ffmpegDecodeComplaints(copy), "");

  // The screen moves again, its frames timed by the clock as a capture's
  // are: reading the copy above may have taken a while, and the writer has
  // gone on repeating the still picture meanwhile.
  const double stillUntil =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - lastFrameAt).count();
  const double resumeAt = std::ceil((0.5 + stillUntil + 0.1) * 60) / 60;  // on the frame grid
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(input_->append(frameAt(resumeAt + i / 60.0, 100 + i)));
  input_->markAsFinished();
  finish(*writer);
  ASSERT_EQ(writer->status(), AssetWriterStatus::completed);
  auto v = probeVideo(path_);
  EXPECT_EQ(v.decodeErrors, 0);
  EXPECT_GT(v.packets.size(), 41u) << "the still stretch holds repeats of the last picture";
  for (std::size_t i = 1; i < v.packets.size(); ++i) {
    const std::int64_t interval = v.packets[i].pts - v.packets[i - 1].pts;
    EXPECT_TRUE(interval > 0 && interval % 1000 == 0) << "interval " << interval << " at " << i;
  }
  EXPECT_EQ(test::ffmpegDecodeComplaints(path_), "");
}

// The input vouches for the still screen only up to 0.8 s, as a capture
// that stalls after it would: past that the writer repeats nothing, so no
// frame shows the old picture under a later time.
TEST_F(FfmpegWriterTest, RepeatsReachOnlyAsFarAsTheInputVouchedTheScreenStill) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  auto writer = makeWriter("vouched.mp4");
  input_->setMarksUnchangedTimes(true);
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(MediaTime::zero());
  for (int i = 0; i <= 30; ++i) ASSERT_TRUE(input_->append(frameAt(i / 60.0, i)));  // 0 .. 0.5 s
  input_->markUnchangedThrough(MediaTime::makeWithSeconds(0.8, 60000));
  // Two seconds pass, the write-out timer firing whenever it comes due.
  for (int step = 0; step < 200; ++step) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(std::chrono::milliseconds(10));
  }
  input_->markAsFinished();
  finish(*writer);
  ASSERT_EQ(writer->status(), AssetWriterStatus::completed);
  auto v = probeVideo(path_);
  ASSERT_FALSE(v.packets.empty());
  std::int64_t last = 0;
  for (const auto& p : v.packets) last = std::max(last, p.pts);
  EXPECT_GT(last, 30'000) << "the still picture is repeated as far as it was vouched for";
  EXPECT_LE(last, 48'000) << "and no further";
}

// Cuts a copy of a fragmented file after its last whole fragment; answers
// whether anything was cut.
bool keepWholeFragments(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  in.close();
  std::size_t whole = 0;
  test::detail::walkBoxes(
      bytes.data(), bytes.data() + bytes.size(),
      [&](const std::string& type, const std::uint8_t*, const std::uint8_t* end) {
        // A fragment's header is whole only with the samples after it.
        if (type != "moof") whole = static_cast<std::size_t>(end - bytes.data());
      });
  if (whole == bytes.size()) return false;
  std::filesystem::resize_file(file, whole);
  return true;
}

// Frames at the capture's pace, then none for a while, then frames again: a
// copy of the file taken at any moment plays to within half a second of it.
TEST_F(FfmpegWriterTest, AFileCutOffAtAnyMomentPlaysToWithinHalfASecondOfIt) {
  auto writer = makeWriter("live.mp4");
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(MediaTime::zero());
  struct Stretch {
    double until;  // seconds from the start
    bool moving;
  };
  const Stretch stretches[] = {{1.2, true}, {2.7, false}, {3.4, true}};
  const double end = stretches[std::size(stretches) - 1].until;
  const auto begin = std::chrono::steady_clock::now();
  auto since = [begin] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  std::thread capture([&] {
    int tick = 0;
    for (const Stretch& s : stretches) {
      for (; tick / 60.0 < s.until; ++tick) {
        std::this_thread::sleep_until(begin + std::chrono::microseconds(tick * 1'000'000 / 60));
        if (s.moving) input_->append(frameAt(tick / 60.0, tick));
      }
    }
  });
  int n = 0;
  while (since() < end - 0.1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    const auto copy = folder_ / ("cut-" + std::to_string(n++) + ".mp4");
    std::filesystem::copy_file(path_, copy);
    const double at = since();
    auto left = probeVideo(copy);
    ASSERT_TRUE(left.opened) << "cut at " << at << " s";
    if (at < 0.5) continue;
    EXPECT_GE(left.durationSeconds, at - 0.5) << "cut at " << at << " s";
    // A copy can catch the writer between the write calls of a fragment;
    // that fragment's samples are not all in the file yet.
    if (keepWholeFragments(copy)) left = probeVideo(copy);
    EXPECT_EQ(left.decodeErrors, 0) << "cut at " << at << " s";
  }
  capture.join();
  input_->markAsFinished();
  finish(*writer);
  ASSERT_EQ(writer->status(), AssetWriterStatus::completed);
  EXPECT_EQ(test::ffmpegDecodeComplaints(path_), "");
}

// A change reaches the encoder only after a repeat of the still screen was
// placed past its time: the frame cannot go in at its own time, but the file
// must not go on showing the picture from before the change.
TEST_F(FfmpegWriterTest, AChangeThatComesAfterARepeatOfItsTimeIsShownByTheNextRepeat) {
  auto writer = makeWriter("late.mp4");
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(MediaTime::zero());
  for (int i = 0; i <= 30; ++i) ASSERT_TRUE(input_->append(frameAt(i / 60.0, 30)));  // 0 .. 0.5 s
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // a repeat stands past 0.55 s
  ASSERT_TRUE(input_->append(frameAt(0.55, 60)));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  input_->markAsFinished();
  finish(*writer);
  ASSERT_EQ(writer->status(), AssetWriterStatus::completed);
  auto v = probeVideo(path_);
  ASSERT_FALSE(v.cornerLuma.empty());
  // Top-left brightness 16 + 4 * phase % 200: 136 before the change, 56 after.
  EXPECT_NEAR(v.cornerLuma.front(), 136, 8);
  EXPECT_NEAR(v.cornerLuma.back(), 56, 8) << "the file still shows the picture from before";
  EXPECT_EQ(test::ffmpegDecodeComplaints(path_), "");
}

TEST_F(FfmpegWriterTest, ScalesAndConvertsPicturesOfAnotherFormat) {
  auto writer = makeWriter("bgra.mp4", smallSettings(160, 120));
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(MediaTime::zero());
  for (int i = 0; i < 10; ++i) {
    std::shared_ptr<PixelBuffer> b = PixelBuffer::make(PixelFormat::bgra, 333, 201);
    std::fill_n(b->plane(0), b->byteCount(), static_cast<std::uint8_t>(i * 20));
    ASSERT_TRUE(input_->append(SampleBuffer::video(b, MediaTime::make(i, 60))));
  }
  finish(*writer);
  auto v = probeVideo(path_);
  EXPECT_EQ(v.width, 160);
  EXPECT_EQ(v.height, 120);
  EXPECT_EQ(v.decodedFrames, 10);
}

TEST_F(FfmpegWriterTest, RgbPicturesAreConvertedWithTheMatrixTheFileIsTaggedWith) {
  struct Colour {
    const char* name;
    int r, g, b;
  };
  // The stream says BT.709 in video range: these are the lumas a player
  // reads back (BT.601 would give green 117, red 68, blue 29).
  const Colour colours[] = {{"saturated green", 0, 200, 0}, {"red", 200, 0, 0},
                            {"blue", 0, 0, 200},            {"grey", 110, 110, 110}};
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.name);
    auto writer = makeWriter(std::string(c.name) + ".mp4", smallSettings(160, 120));
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    for (int i = 0; i < 3; ++i) {
      std::shared_ptr<PixelBuffer> b = PixelBuffer::make(PixelFormat::bgra, 64, 48);
      for (std::size_t p = 0; p + 3 < b->byteCount(); p += 4) {
        b->plane(0)[p] = static_cast<std::uint8_t>(c.b);
        b->plane(0)[p + 1] = static_cast<std::uint8_t>(c.g);
        b->plane(0)[p + 2] = static_cast<std::uint8_t>(c.r);
        b->plane(0)[p + 3] = 255;
      }
      ASSERT_TRUE(input_->append(SampleBuffer::video(b, MediaTime::make(i, 60))));
    }
    finish(*writer);
    const auto v = probeVideo(path_);
    ASSERT_FALSE(v.cornerLuma.empty());
    const double luma = 16 + 219 * (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255;
    EXPECT_NEAR(v.cornerLuma.back(), luma, 3);
  }
}

TEST_F(FfmpegWriterTest, RefusesWhatItCannotWriteWithAReason) {
  struct Case {
    const char* name;
    std::function<void(FfmpegWriterTest&, FfmpegAssetWriter&)> act;
    AssetWriterStatus status;
    const char* errorText;  // part of the error's description; "" = no error
  };
  const Case cases[] = {
      {"an existing file",
       [](FfmpegWriterTest& t, FfmpegAssetWriter& w) {
         std::ofstream(t.path_) << "keep me";
         EXPECT_FALSE(w.startWriting());
         std::ifstream in(t.path_);
         std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         EXPECT_EQ(kept, "keep me");
       },
       AssetWriterStatus::failed, "File exists"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto writer = makeWriter("refuse-" + std::to_string(n++) + ".mp4");
    c.act(*this, *writer);
    EXPECT_EQ(writer->status(), c.status);
    if (*c.errorText) {
      ASSERT_TRUE(writer->error().has_value());
      EXPECT_NE(writer->error()->errorDescription().find(c.errorText), std::string::npos)
          << writer->error()->errorDescription();
      EXPECT_EQ(writer->error()->domain(), MediaError::kWriterDomain);
    } else {
      EXPECT_FALSE(writer->error().has_value());
    }
  }
}

TEST_F(FfmpegWriterTest, CancellingRemovesTheFileAndAddingTwiceIsRefused) {
  auto writer = makeWriter("cancel.mp4");
  auto second =
      std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, smallSettings());
  EXPECT_FALSE(writer->canAdd(*second));
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(MediaTime::zero());
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(input_->append(frameAt(i / 60.0, i)));
  ASSERT_TRUE(std::filesystem::exists(path_));
  writer->cancelWriting();
  EXPECT_EQ(writer->status(), AssetWriterStatus::cancelled);
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_FALSE(input_->append(frameAt(1, 1)));
}

}  // namespace
}  // namespace quendix
