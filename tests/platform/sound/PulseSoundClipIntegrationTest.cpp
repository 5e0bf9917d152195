#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/sound/linux/PulseSoundClip.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

// How many playback streams of this process the sound server has now
// (other test programs may play at the same time).
int ourStreams() {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen("pactl list sink-inputs", "r"), &pclose);
  std::string out;
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  const std::string mark = "application.process.id = \"" + std::to_string(getpid()) + "\"";
  int count = 0;
  for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) ++count;
  return count;
}

TEST(PulseSoundClipPlayback, PlaysOnTheDefaultOutputAndEnds) {
  test::ScratchFolder scratch;
  const auto file = scratch / "beep.mp3";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=880:duration=0.6 '" +
                         file.string() + "'")
                            .c_str()),
            0);
  auto clip = PulseSoundClip::load(file);
  clip->setVolume(0.7F);

  clip->playFromStart();
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 1; }))
      << "needs the PulseAudio of scripts/with-test-env.sh";
  // Starting over replaces the stream rather than adding one.
  clip->playFromStart();
  EXPECT_LE(ourStreams(), 1);
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 1; }));
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 0; }, std::chrono::seconds(6)))
      << "the stream ends with the sound";
}

TEST(PulseSoundClipPlayback, ReleasingTheClipStopsItsSound) {
  test::ScratchFolder scratch;
  const auto file = scratch / "long.wav";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=20 '" +
                         file.string() + "'")
                            .c_str()),
            0);
  auto clip = PulseSoundClip::load(file);
  clip->playFromStart();
  ASSERT_TRUE(test::waitUntil([] { return ourStreams() == 1; }));
  clip.reset();
  // Well before the 20 s sound would end.
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 0; }, std::chrono::seconds(3)));
}

}  // namespace
}  // namespace quendix
