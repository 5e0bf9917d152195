#include "platform/sound/linux/PulseSoundClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

// The playback streams the sound server has now, one line each.
std::string sinkInputs() {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen("pactl list short sink-inputs", "r"), &pclose);
  std::string out;
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

TEST(PulseSoundClipPlayback, PlaysOnTheDefaultOutputAndEnds) {
  test::ScratchFolder scratch;
  const auto file = scratch / "beep.mp3";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=880:duration=0.6 '" +
                         file.string() + "'").c_str()),
            0);
  ASSERT_TRUE(sinkInputs().empty()) << "needs the PulseAudio of scripts/with-test-env.sh";
  auto clip = PulseSoundClip::load(file);
  clip->setVolume(0.7F);

  clip->playFromStart();
  EXPECT_TRUE(test::waitUntil([] { return !sinkInputs().empty(); }));
  // Starting over replaces the stream rather than adding one.
  clip->playFromStart();
  EXPECT_TRUE(test::waitUntil([] { return !sinkInputs().empty(); }));
  const std::string streams = sinkInputs();
  EXPECT_LE(std::count(streams.begin(), streams.end(), '\n'), 1);
  EXPECT_TRUE(test::waitUntil([] { return sinkInputs().empty(); }, std::chrono::seconds(6)))
      << "the stream ends with the sound";
}

TEST(PulseSoundClipPlayback, ReleasingTheClipStopsItsSound) {
  test::ScratchFolder scratch;
  const auto file = scratch / "long.wav";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=20 '" +
                         file.string() + "'").c_str()),
            0);
  auto clip = PulseSoundClip::load(file);
  clip->playFromStart();
  ASSERT_TRUE(test::waitUntil([] { return !sinkInputs().empty(); }));
  clip.reset();
  EXPECT_TRUE(sinkInputs().empty() || test::waitUntil([] { return sinkInputs().empty(); }));
}

}  // namespace
}  // namespace quendix
