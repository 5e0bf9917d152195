#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quendix::settings {

// The subtitle track of the tour video: 35 timed lines that follow its
// narration, and the rule that finds the line for a playback time. A
// replacement video needs a table that matches its narration.
class TourCaptions {
 public:
  struct Cue {
    double start;  // seconds from the beginning of the video
    double end;    // seconds; the cue is over at this time
    std::string text;
  };

  // Built once per process at the first use (thread-safe), each text
  // looked up in the string table for the locale in force then.
  static const std::vector<Cue>& cues();

  // The text of the first cue with start <= t < end; none before the first
  // cue, in the gaps, from the last cue's end on, and for NaN.
  static std::optional<std::string> line(double t);
  static std::optional<std::string> line(const std::vector<Cue>& cues, double t);

  TourCaptions() = delete;
};

}  // namespace quendix::settings
