#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/TourCaptions.h"

namespace quendix::settings {
namespace {

TEST(TourCaptionsTest, FindsTheLineOfAHalfOpenCue) {
  const auto& cues = TourCaptions::cues();
  struct Case {
    double t;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {1.59, std::nullopt},
      {1.60, cues[0].text},
      {4.12, std::nullopt},  // cue 1 is over, cue 2 starts at 4.17
      {4.17, cues[1].text},
      {14.34, cues[3].text},  // cue 3 ends where cue 4 starts
      {188.20, cues[34].text},
      {188.21, std::nullopt},
      {1000.0, std::nullopt},
      {-1.0, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TourCaptions::line(c.t), c.line) << c.t;
  EXPECT_EQ(cues[0].text, "Welcome to the new Quendix.");
  EXPECT_EQ(cues[3].text, "Sign in through your browser, and your account connects in a moment.");
  EXPECT_EQ(cues[34].text, "Happy recording.");
}

// The lines that name this desktop's keys and the computer the recording
// is kept on, by the time they are spoken.
TEST(TourCaptionsTest, LinesSayWhatIsTrueOnThisDesktop) {
  const std::pair<double, const char*> lines[] = {
      {18.58,
       "Then check the three things recording needs: Screen Recording, Accessibility, and Input "
       "Monitoring."},
      {38.91, "Click the icon, or press Alt+Shift+R from anywhere."},
      {49.62,
       "Pick your microphone, turn on your camera if you like, and include your computer’s "
       "sound."},
      {124.59, "Alt+Shift+P pauses, and Alt+Shift+S stops."},
      {135.00, "Press Alt+Shift+N for your talking points."},
      {145.79,
       "Quendix saves your recording on this computer first, then uploads it and opens it in "
       "Quendix, where your clicks become step-by-step guides."},
  };
  for (const auto& [t, line] : lines) EXPECT_EQ(TourCaptions::line(t), line) << t;
}

TEST(TourCaptionsTest, CuesAreOrderedAndNeverOverlap) {
  const auto& cues = TourCaptions::cues();
  ASSERT_EQ(cues.size(), 35u);
  EXPECT_DOUBLE_EQ(cues.front().start, 1.60);
  EXPECT_DOUBLE_EQ(cues.back().end, 188.21);
  for (std::size_t i = 0; i < cues.size(); ++i) {
    EXPECT_LT(cues[i].start, cues[i].end) << i;
    if (i > 0) {
      EXPECT_LE(cues[i - 1].end, cues[i].start) << i;
    }
    // Each cue is found at its own start, so no earlier cue shadows it.
    EXPECT_EQ(TourCaptions::line(cues[i].start), cues[i].text) << i;
  }
}

}  // namespace
}  // namespace quendix::settings
