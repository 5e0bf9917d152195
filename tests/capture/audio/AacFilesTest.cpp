// The two tracks written by the FFmpeg backend, read back with libavformat.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <optional>
#include <string>

#include "capture/audio/AudioFileManager.h"
#include "capture/audio/AudioFilesFixture.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"

namespace quendix {
namespace {

struct ProbedAudio {
  std::string codec;
  int profile = -1;
  int sampleRate = 0;
  int channels = 0;
  double durationSeconds = 0;
};

std::optional<ProbedAudio> probe(const std::filesystem::path& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<ProbedAudio> result;
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
    const AVCodecParameters* p = format->streams[0]->codecpar;
    result = ProbedAudio{avcodec_get_name(p->codec_id), p->profile, p->sample_rate,
                         p->ch_layout.nb_channels, double(format->duration) / AV_TIME_BASE};
  }
  avformat_close_input(&format);
  return result;
}

class AacFilesTest : public test::AudioFilesFixture {
 protected:
  FfmpegAacFileWriterFactory writers;
  AudioFileManager files{"rec-1", writers, *defaults, tempFiles};

  // Writes `seconds` of tone in capture-callback-sized slices.
  void capture(double rate, std::uint32_t channels, double seconds) {
    const auto frames = static_cast<std::size_t>(rate * seconds);
    const auto samples = tone(rate, channels, frames);
    constexpr std::size_t kSlice = 441;
    for (std::size_t at = 0; at < frames; at += kSlice) {
      const std::size_t n = std::min(kSlice, frames - at);
      ASSERT_EQ(files.writeAsync(static_cast<std::uint32_t>(n), samples.data() + at * channels,
                                 n * channels * 2),
                0);
    }
  }
};

TEST_F(AacFilesTest, WritesAacLcSpokenAndMicrophoneTracksFromTheSameSamples) {
  struct Case {
    double rate;
    std::uint32_t channels;
    double seconds;
  };
  for (const Case& c : {Case{48000, 2, 2.0}, Case{44100, 1, 1.5}}) {
    SCOPED_TRACE(c.rate);
    files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(c.rate, c.channels));
    capture(c.rate, c.channels, c.seconds);
    files.prepareForCompletion();
    const auto urls = files.companionURLsIfFilesExist();
    ASSERT_TRUE(urls);
    const auto spoken = probe(urls->spokenURL);
    const auto microphone = probe(urls->microphoneURL);
    ASSERT_TRUE(spoken && microphone);
    for (const auto& [track, rate, channels] :
         {std::tuple{*spoken, 16000, 1}, std::tuple{*microphone, 48000, 2}}) {
      EXPECT_EQ(track.codec, "aac");
      EXPECT_EQ(track.profile, FF_PROFILE_AAC_LOW);
      EXPECT_EQ(track.sampleRate, rate);
      EXPECT_EQ(track.channels, channels);
      EXPECT_NEAR(track.durationSeconds, c.seconds, 0.03);
    }
  }
}

TEST_F(AacFilesTest, AnEmptyCaptureLeavesNoTracksAndDeleteRemovesBoth) {
  const auto [spoken, microphone] =
      files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 2));
  files.prepareForCompletion();
  EXPECT_FALSE(files.companionURLsIfFilesExist());
  EXPECT_EQ(std::filesystem::file_size(spoken), 0u);

  files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 2));
  capture(48000, 2, 0.5);
  files.prepareForCompletion();
  ASSERT_TRUE(files.companionURLsIfFilesExist());
  files.deleteFiles();
  EXPECT_FALSE(std::filesystem::exists(spoken));
  EXPECT_FALSE(std::filesystem::exists(microphone));
}

}  // namespace
}  // namespace quendix
