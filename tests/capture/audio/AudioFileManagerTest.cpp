#include "capture/audio/AudioFileManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "capture/audio/AudioFilesFixture.h"
#include "capture/audio/AudioRecordingError.h"
#include "platform/audio/fake/FakeAudioFileWriter.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Step = FakeAudioFileWriterFactory::Step;

class AudioFileManagerTest : public test::AudioFilesFixture {
 protected:
  FakeAudioFileWriterFactory writers;
  AudioFileManager files{"rec-1", writers, *defaults, tempFiles};
};

TEST_F(AudioFileManagerTest, OpensBothTracksInTheRecordingFolder) {
  test::LogCapture log;
  const auto [spoken, microphone] =
      files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 2));
  EXPECT_EQ(spoken, folder() / "audio-spoken.m4a");
  EXPECT_EQ(microphone, folder() / "audio-microphone.m4a");
  EXPECT_EQ(tempFiles.trackedFiles(), (std::set<std::filesystem::path>{spoken, microphone}));

  const auto spokenFile = writers.record(spoken);
  ASSERT_TRUE(spokenFile);
  EXPECT_EQ(spokenFile->sampleRate, 16000);
  EXPECT_EQ(spokenFile->channels, 1u);
  EXPECT_EQ(spokenFile->bitRate, 24000u);
  const auto microphoneFile = writers.record(microphone);
  EXPECT_EQ(microphoneFile->sampleRate, 48000);
  EXPECT_EQ(microphoneFile->channels, 2u);
  EXPECT_EQ(microphoneFile->bitRate, 256000u);
  EXPECT_TRUE(log.find(
      "Opened audio output audio-spoken.m4a: client SR=48000.0 CH=2 → AAC SR=16000.0 CH=1 BR=24kbps"));
  EXPECT_TRUE(log.find("Opened audio output audio-microphone.m4a: client SR=48000.0 CH=2 → AAC "
                       "SR=48000.0 CH=2 BR=256kbps"));
  EXPECT_TRUE(log.find("Created dual audio files — spoken: " + spoken.string() +
                       ", microphone: " + microphone.string()));

  files.createDualAudioFiles("audio-restarted", AudioStreamFormat::packedInt16(48000, 2));
  EXPECT_EQ(files.spokenAudioOutputURL(), folder() / "audio-restarted-spoken.m4a");
  EXPECT_TRUE(writers.record(spoken)->closed) << "the earlier pair is closed first";
}

TEST_F(AudioFileManagerTest, FeedsBothFilesOnePacked16BitClientFormat) {
  struct Case {
    AudioStreamFormat capture;
    AudioStreamFormat client;
  };
  const Case cases[] = {
      {AudioStreamFormat::packedInt16(44100, 1), AudioStreamFormat::packedInt16(44100, 1)},
      {AudioStreamFormat::packedInt16(48000, 6), AudioStreamFormat::packedInt16(48000, 2)},
      {AudioStreamFormat::packedInt16(0, 2), AudioStreamFormat::packedInt16(48000, 2)},
      {AudioStreamFormat::packedInt16(192000, 0), AudioStreamFormat::packedInt16(192000, 1)},
  };
  for (const Case& c : cases) {
    const auto [spoken, microphone] = files.createDualAudioFiles("audio", c.capture);
    EXPECT_EQ(writers.record(spoken)->clientFormat, c.client);
    EXPECT_EQ(writers.record(microphone)->clientFormat, c.client);
  }
}

TEST_F(AudioFileManagerTest, FailuresToOpenLeaveTheEarlierPairNamed) {
  files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 2));
  writers.fail(Step::create, -43, "restarted-microphone");
  test::LogCapture log;
  try {
    files.createDualAudioFiles("audio-restarted", AudioStreamFormat::packedInt16(48000, 2));
    ADD_FAILURE();
  } catch (const AudioRecordingError& e) {
    EXPECT_EQ(e.kind(), AudioRecordingError::Kind::audioFileOpenFailed);
    EXPECT_EQ(e.status(), -43);
  }
  EXPECT_TRUE(log.find("Failed to create ExtAudioFile at " +
                       (folder() / "audio-restarted-microphone.m4a").string() + ": -43"));
  EXPECT_EQ(files.spokenAudioOutputURL(), folder() / "audio-spoken.m4a");
  EXPECT_EQ(files.microphoneAudioOutputURL(), folder() / "audio-microphone.m4a");
  EXPECT_NE(files.spokenAudioFile(), nullptr) << "the new spoken file stays open";

  writers.fail(Step::setClientFormat, -66, "other");
  try {
    files.createDualAudioFiles("other", AudioStreamFormat::packedInt16(48000, 2));
    ADD_FAILURE();
  } catch (const AudioRecordingError& e) {
    EXPECT_EQ(e.status(), -66);
  }

  defaults->removeObject(std::string(RecordingState::kRecordingIdKey));
  try {
    files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 2));
    ADD_FAILURE();
  } catch (const AudioRecordingError& e) {
    EXPECT_EQ(e.kind(), AudioRecordingError::Kind::audioFileCreationFailed);
  }
  EXPECT_TRUE(log.find("Recording ID not available for temporary file creation."));
}

TEST_F(AudioFileManagerTest, ABitRateTheEncoderRefusesIsOnlyAWarning) {
  writers.fail(Step::setEncoderBitRate, -3);
  test::LogCapture log;
  files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 2));
  EXPECT_TRUE(log.find("Could not set AAC bit rate to 24000: -3"));
  EXPECT_TRUE(log.find("Could not set AAC bit rate to 256000: -3"));
}

// The spoken track failing a write must not cost the microphone track its slice.
TEST_F(AudioFileManagerTest, AFailedSpokenWriteStillFeedsTheMicrophoneTrack) {
  EXPECT_EQ(files.writeAsync(1, "\0\0", 2), audio_status::kInvalidFile);
  const auto [spoken, microphone] =
      files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 1));
  writers.fail(Step::write, -5, "spoken");
  const auto samples = tone(48000, 1, 480);
  EXPECT_EQ(files.writeAsync(480, samples.data(), samples.size() * 2), -5);
  EXPECT_EQ(writers.record(spoken)->framesWritten, 0u);
  EXPECT_EQ(writers.record(microphone)->framesWritten, 480u);
}

TEST_F(AudioFileManagerTest, ReportsTracksOnlyWhenBothExistWithContent) {
  const auto [spoken, microphone] =
      files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 1));
  test::LogCapture log;
  EXPECT_FALSE(files.companionURLsIfFilesExist());
  EXPECT_TRUE(log.find("Companion audio URLs present but empty — spoken=0B mic=0B"));

  const auto samples = tone(48000, 1, 480);
  files.writeAsync(480, samples.data(), samples.size() * 2);
  files.prepareForCompletion();
  EXPECT_TRUE(log.find("Dual audio files prepared for completion (ExtAudioFile disposed)"));
  files.prepareForCompletion();
  EXPECT_TRUE(log.find(
      "Audio files already disposed — skipping dispose (URLs retained for salvage/complete)"));
  EXPECT_EQ(files.companionURLsIfFilesExist(), (AudioRecordingURLs{spoken, microphone}));

  std::filesystem::remove(microphone);
  const std::size_t warnings = log.count("WARNING");
  EXPECT_FALSE(files.companionURLsIfFilesExist());
  EXPECT_EQ(log.count("WARNING"), warnings) << "a missing file is not warned about";

  files.deleteFiles();
  EXPECT_FALSE(std::filesystem::exists(spoken));
  EXPECT_FALSE(files.spokenAudioOutputURL());
  EXPECT_FALSE(files.microphoneAudioOutputURL());
  EXPECT_FALSE(files.companionURLsIfFilesExist());
}

TEST_F(AudioFileManagerTest, ReplacesAnExistingFileAndWarnsWhenACloseFails) {
  std::filesystem::create_directories(folder());
  std::ofstream(folder() / "audio-spoken.m4a") << "left over";
  files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, 1));
  EXPECT_EQ(std::filesystem::file_size(folder() / "audio-spoken.m4a"), 0u);

  writers.fail(Step::close, -9);
  test::LogCapture log;
  files.disposeFiles();
  EXPECT_EQ(log.count("Failed to dispose audio file: -9"), 2u);
  EXPECT_EQ(files.spokenAudioFile(), nullptr);
  EXPECT_TRUE(files.spokenAudioOutputURL());
}

}  // namespace
}  // namespace quendix
