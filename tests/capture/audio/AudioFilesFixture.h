#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/UserDefaults.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"
#include "support/MachineProcesses.h"
#include "support/ScratchFolder.h"

namespace quendix::test {

// A temporary-file service on a scratch folder and user defaults that name
// the recording "rec-1", as the recording start leaves them.
class AudioFilesFixture : public ::testing::Test {
 protected:
  AudioFilesFixture() {
    defaults->set(std::string(RecordingState::kRecordingIdKey), DefaultsValue(std::string("rec-1")));
  }

  std::filesystem::path folder() const { return tempFiles.recordingDirectory("rec-1"); }

  // `frames` frames of a 440 Hz tone at `rate` in `channels` channels.
  static std::vector<std::int16_t> tone(double rate, std::uint32_t channels, std::size_t frames) {
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
      const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / rate));
      for (std::uint32_t c = 0; c < channels; ++c) samples[i * channels + c] = value;
    }
    return samples;
  }

  test::ScratchFolder scratch;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  TempFileManager tempFiles{scratch.path(), nullptr, test::machineProcesses()};
};

}  // namespace quendix::test
