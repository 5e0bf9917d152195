#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/Error.h"
#include "platform/sound/linux/PulseSoundClip.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

// A tone made by the ffmpeg program, as any short sound would serve.
std::filesystem::path makeTone(const test::ScratchFolder& scratch, const std::string& name,
                               double seconds, int rate) {
  const auto file = scratch / name;
  const std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=880:sample_rate=" +
      std::to_string(rate) + ":duration=" + std::to_string(seconds) + " -ac 1 '" + file.string() +
      "'";
  return std::system(command.c_str()) == 0 ? file : std::filesystem::path();
}

TEST(PulseSoundClip, DecodesAWholeFileToItsLength) {
  test::ScratchFolder scratch;
  const struct {
    const char* name;
    double seconds;
    int rate;
  } cases[] = {{"beep.mp3", 0.5, 44'100}, {"long.wav", 1.25, 22'050}, {"short.ogg", 0.2, 48'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = makeTone(scratch, c.name, c.seconds, c.rate);
    ASSERT_FALSE(file.empty());
    const auto clip = PulseSoundClip::load(file, nullptr);
    // Compressed formats add a few milliseconds of padding.
    EXPECT_NEAR(clip->durationSeconds(), c.seconds, 0.06);
  }
}

TEST(PulseSoundClip, AFileThatIsNoSoundIsAnError) {
  test::ScratchFolder scratch;
  std::ofstream(scratch / "beep.mp3") << "not a sound at all";
  EXPECT_THROW(PulseSoundClip::load(scratch / "beep.mp3", nullptr), Error);
  EXPECT_THROW(PulseSoundClip::load(scratch / "absent.mp3", nullptr), Error);
}

}  // namespace
}  // namespace quendix
