#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/sound/linux/PulseSoundClip.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

// How many entries of this process the sound server lists now under
// `pactl list <what>` (other test programs may play at the same time).
int ours(const std::string& what) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(("pactl list " + what).c_str(), "r"),
                                                &pclose);
  std::string out;
  std::array<char, 256> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  const std::string mark = "application.process.id = \"" + std::to_string(getpid()) + "\"";
  int count = 0;
  for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) ++count;
  return count;
}

int ourStreams() {
  return ours("sink-inputs");
}

// A sine tone of `seconds` in `scratch`, as the start sound's file would be.
std::filesystem::path tone(const test::ScratchFolder& scratch, double seconds) {
  const auto file = scratch / "beep.mp3";
  EXPECT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=880:duration=" +
                         std::to_string(seconds) + " '" + file.string() + "'")
                            .c_str()),
            0);
  return file;
}

// The program's one connection, as the audio facility opens it.
std::shared_ptr<PulseAudioConnection> connect() {
  auto connected = PulseAudioConnection::connect("Quendix sound test");
  EXPECT_TRUE(connected.value) << "needs the PulseAudio of scripts/with-test-env.sh";
  return connected.value;
}

TEST(PulseSoundClipPlayback, PlaysOnTheDefaultOutputAndEnds) {
  test::ScratchFolder scratch;
  const auto file = tone(scratch, 0.6);
  const auto output = connect();
  ASSERT_TRUE(output);
  ASSERT_EQ(ours("clients"), 1);
  auto clip = PulseSoundClip::load(file, output);
  clip->setVolume(0.7F);

  clip->playFromStart();
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 1; }));
  // Starting over replaces the stream rather than adding one.
  clip->playFromStart();
  EXPECT_LE(ourStreams(), 1);
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 1; }));
  // Both plays are streams of the one connection given: none opens its own.
  EXPECT_EQ(ours("clients"), 1);
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 0; }, std::chrono::seconds(6)))
      << "the stream ends with the sound";
  EXPECT_EQ(ours("clients"), 1) << "the connection outlives the sound";
}

TEST(PulseSoundClipPlayback, WithoutAnOutputPlaysNothing) {
  test::ScratchFolder scratch;
  const auto file = tone(scratch, 0.3);
  auto clip = PulseSoundClip::load(file, nullptr);
  clip->playFromStart();
  EXPECT_EQ(ours("clients"), 0);
  EXPECT_EQ(ourStreams(), 0);
}

TEST(PulseSoundClipPlayback, ReleasingTheClipStopsItsSound) {
  test::ScratchFolder scratch;
  const auto file = scratch / "long.wav";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=20 '" +
                         file.string() + "'")
                            .c_str()),
            0);
  const auto output = connect();
  ASSERT_TRUE(output);
  auto clip = PulseSoundClip::load(file, output);
  clip->playFromStart();
  ASSERT_TRUE(test::waitUntil([] { return ourStreams() == 1; }));
  clip.reset();
  // Well before the 20 s sound would end.
  EXPECT_TRUE(test::waitUntil([] { return ourStreams() == 0; }, std::chrono::seconds(3)));
}

}  // namespace
}  // namespace quendix
