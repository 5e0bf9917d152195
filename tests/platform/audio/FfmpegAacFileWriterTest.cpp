#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quendix {
namespace {

TEST(FfmpegAacFileWriterTest, RefusesWritesOutsideItsOpenLife) {
  test::ScratchFolder folder;
  FfmpegAacFileWriterFactory factory;
  EXPECT_FALSE(factory.createAacFile(folder / "x.m4a", 48000, 3).ok());
  EXPECT_FALSE(factory.createAacFile(folder / "missing" / "x.m4a", 48000, 2).ok());

  auto created = factory.createAacFile(folder / "x.m4a", 48000, 2);
  ASSERT_TRUE(created.ok());
  auto& file = *created.value;
  std::vector<std::int16_t> samples(960);
  EXPECT_EQ(file.writeAsync(480, samples.data(), 1920), audio_status::kInvalidFile);
  auto float32 = AudioStreamFormat::packedInt16(48000, 2);
  float32.formatFlags = AudioStreamFormat::kFlagIsFloat | AudioStreamFormat::kFlagIsPacked;
  EXPECT_EQ(file.setClientFormat(float32), audio_status::kInvalidParameter);
  EXPECT_EQ(file.setClientFormat(AudioStreamFormat::packedInt16(48000, 3)),
            audio_status::kInvalidParameter);
  ASSERT_EQ(file.setClientFormat(AudioStreamFormat::packedInt16(48000, 2)), 0);
  EXPECT_EQ(file.writeAsync(480, samples.data(), 1000), audio_status::kInvalidParameter);
  EXPECT_EQ(file.writeAsync(480, samples.data(), 1920), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.writeAsync(480, samples.data(), 1920), audio_status::kInvalidFile);
  EXPECT_GT(std::filesystem::file_size(folder / "x.m4a"), 0u);
}

// The recording's audio is as private as its video, whatever the umask.
TEST(FfmpegAacFileWriterTest, TheFileIsPrivateToTheUser) {
  test::ScratchFolder folder;
  const test::ScopedUmask permissive(0);
  FfmpegAacFileWriterFactory factory;
  auto created = factory.createAacFile(folder / "x.m4a", 48000, 2);
  ASSERT_TRUE(created.ok());
  ASSERT_EQ(created.value->setClientFormat(AudioStreamFormat::packedInt16(48000, 2)), 0);
  EXPECT_EQ(created.value->close(), 0);
  EXPECT_EQ(test::modeOf(folder / "x.m4a"), 0600u);
}

}  // namespace
}  // namespace quendix
