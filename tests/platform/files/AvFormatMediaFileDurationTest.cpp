#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "platform/files/linux/AvFormatMediaFileDuration.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

// Sample videos are made with the ffmpeg program, in the form the recorder
// writes: H.264, fragmented MP4 with 0.5 s fragments, time scale 60000.
class AvFormatMediaFileDurationTest : public ::testing::Test {
 protected:
  std::filesystem::path makeVideo(const std::string& name, const std::string& seconds,
                                  const std::string& container =
                                      "-movflags +empty_moov+default_base_moof -frag_duration "
                                      "500000 -video_track_timescale 60000") {
    const auto path = scratch / name;
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=30 -t " + seconds +
        " -c:v libx264 -bf 0 -g 30 " + container + " '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
    return path;
  }

  test::ScratchFolder scratch;
  AvFormatMediaFileDuration durations;
};

TEST_F(AvFormatMediaFileDurationTest, ReadsTheDurationOfAFragmentedRecording) {
  EXPECT_NEAR(durations.durationSeconds(makeVideo("video.mp4", "2.5")), 2.5, 0.001);
}

// A container without an index (MPEG-TS) tells no duration on opening: its
// streams are probed for it.
TEST_F(AvFormatMediaFileDurationTest, ReadsTheDurationOfAContainerWithoutAnIndex) {
  EXPECT_NEAR(durations.durationSeconds(makeVideo("video.ts", "2.5", "-f mpegts")), 2.5, 0.05);
}

TEST_F(AvFormatMediaFileDurationTest, ARecordingCutShortPlaysUpToItsLastWholeFragment) {
  const auto whole = makeVideo("whole.mp4", "3");
  const std::string bytes = files::readFile(whole);
  const auto cut = scratch / "cut.mp4";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  const double seconds = durations.durationSeconds(cut);
  EXPECT_GT(seconds, 0.4);
  EXPECT_LT(seconds, 3.0);
}

TEST_F(AvFormatMediaFileDurationTest, WhatIsNoVideoFailsWithAReadableError) {
  std::ofstream(scratch / "notes.mp4") << "not a video at all";
  for (const auto& file : {scratch / "notes.mp4", scratch / "missing.mp4"}) {
    SCOPED_TRACE(file);
    try {
      durations.durationSeconds(file);
      FAIL() << "no error";
    } catch (const Error& error) {
      EXPECT_NE(error.errorDescription().find(file.filename().string()), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quendix
