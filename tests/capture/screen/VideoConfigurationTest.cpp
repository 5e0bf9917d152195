#include <gtest/gtest.h>

#include "capture/screen/ScreenRecordingError.h"
#include "capture/screen/VideoConfiguration.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

TEST(VideoConfigurationTest, SizesPresetAndBitRateFollowTheCapturedArea) {
  struct Case {
    Size target;
    int scale;
    const char* preset;
    long long pixels;
    int width, height;
    std::int64_t bitRate;
  };
  const Case cases[] = {
      {.target = {1280, 720},
       .scale = 1,
       .preset = "720p (Intel)",
       .pixels = 921'600,
       .width = 1280,
       .height = 720,
       .bitRate = 3'000'000},
      {.target = {1281, 720},
       .scale = 1,
       .preset = "1080p (Intel Cap)",
       .pixels = 922'320,
       .width = 1280,
       .height = 720,
       .bitRate = 3'000'000},
      {.target = {1440, 900},
       .scale = 2,
       .preset = "1080p (Intel Cap)",
       .pixels = 5'184'000,
       .width = 2880,
       .height = 1800,
       .bitRate = 7'115'124},
      {.target = {641, 361},
       .scale = 2,
       .preset = "1080p (Intel Cap)",
       .pixels = 925'604,
       .width = 1280,
       .height = 720,
       .bitRate = 3'000'000},
      {.target = {1920, 1080},
       .scale = 1,
       .preset = "1080p (Intel Cap)",
       .pixels = 2'073'600,
       .width = 1920,
       .height = 1080,
       .bitRate = 4'500'000},
      {.target = {3840, 2160},
       .scale = 1,
       .preset = "1080p (Intel Cap)",
       .pixels = 8'294'400,
       .width = 3840,
       .height = 2160,
       .bitRate = 9'000'000},
      {.target = {2560, 1440},
       .scale = 2,
       .preset = "1080p (Intel Cap)",
       .pixels = 14'745'600,
       .width = 5120,
       .height = 2880,
       .bitRate = 12'000'000},
      {.target = {320, 240},
       .scale = 1,
       .preset = "720p (Intel)",
       .pixels = 76'800,
       .width = 320,
       .height = 240,
       .bitRate = 2'000'000},
      {.target = {101.5, 99.9},
       .scale = 1,
       .preset = "720p (Intel)",
       .pixels = 9'999,
       .width = 100,
       .height = 98,
       .bitRate = 2'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target.width) + "x" + std::to_string(c.target.height) + "@" +
                 std::to_string(c.scale));
    test::LogCapture log;
    auto input = VideoConfiguration::configureVideoSettings(c.target, c.scale);
    ASSERT_TRUE(input && input->outputSettings());
    const VideoOutputSettings& s = *input->outputSettings();
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.compression.averageBitRate, c.bitRate);
    EXPECT_EQ(log.count(std::string("Selected output settings preset: ") + c.preset + " for " +
                        std::to_string(c.pixels) + " total pixels"),
              1u);
    EXPECT_EQ(log.count(" target bitrate: " + std::to_string(c.bitRate / 1000) + " kbps"), 1u);
  }
}

TEST(VideoConfigurationTest, TheInputIsH264WithoutReorderingOnThe60000TimeScale) {
  test::LogCapture log;
  auto input = VideoConfiguration::configureVideoSettings({1440, 900}, 2);
  const auto& c = input->outputSettings()->compression;
  EXPECT_EQ(input->mediaType(), AssetWriterInput::MediaType::video);
  EXPECT_EQ(input->outputSettings()->codec, VideoOutputSettings::Codec::h264);
  EXPECT_EQ(c.maxKeyFrameIntervalDuration, 1.0);
  EXPECT_EQ(c.maxKeyFrameInterval, 60);
  EXPECT_EQ(c.expectedSourceFrameRate, 60);
  EXPECT_FALSE(c.allowFrameReordering);
  EXPECT_EQ(c.entropyMode, VideoOutputSettings::EntropyMode::cabac);
  EXPECT_FALSE(c.profileLevel.has_value());
  EXPECT_TRUE(input->expectsMediaDataInRealTime());
  EXPECT_EQ(input->preferredMediaChunkDuration(), MediaTime::make(300, 600));
  EXPECT_EQ(input->mediaTimeScale(), 60000);
  EXPECT_EQ(log.count("VideoConfiguration: 2880x1800, VFR recording, codec: H.264, target bitrate: "
                      "7115 kbps"),
            1u);
  EXPECT_EQ(log.count("VideoConfiguration: Input dimensions - targetSize: 1440.0x900.0"), 1u);
}

TEST(VideoConfigurationTest, ASizeWithoutPixelsFailsAfterSayingWhy) {
  test::LogCapture log;
  try {
    VideoConfiguration::configureVideoSettings({0.8, 500}, 2);
    FAIL() << "expected a ScreenRecordingError";
  } catch (const ScreenRecordingError& e) {
    EXPECT_EQ(e.debugDescription(),
              "Invalid dimensions: Width and height must be greater than 0. Please ensure the "
              "window is visible and not minimized.");
  }
  auto lines = log.lines();
  auto at = [&](std::string_view text) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(text) != l.npos; });
  };
  auto explanation =
      at("Invalid video dimensions calculated: 0x1000. Target size was 0.8x500.0, scale factor: 2");
  auto thrown = at("Invalid dimensions: Width and height");
  ASSERT_NE(explanation, lines.end());
  ASSERT_NE(thrown, lines.end());
  EXPECT_LT(explanation, thrown);
}

TEST(VideoConfigurationTest, EvenFloorKeepsTheLargestEvenWholeNumber) {
  const std::pair<double, double> cases[] = {{1365, 1364}, {767, 766}, {101.5, 100},
                                             {1080, 1080}, {0.8, 0},   {3, 2}};
  for (auto [in, out] : cases) EXPECT_EQ(VideoConfiguration::evenFloor(in), out) << in;
}

}  // namespace
}  // namespace quendix
