#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/video_writer/MediaProbe.h"
#include "support/ToneFlashStimulus.h"

namespace quendix::test {

// Where the flashes of a ToneFlashStimulus put a video's time 0 on the host
// clock. Each picture of a flash whose clock bar is partly grown tells it:
// the flash's host time plus the bar's share of `flashSeconds`, less the
// picture's time in the file. The burst a picture shows is the nearest by
// `guessZero`, a first guess such as the first frame's host time. The zero
// is the median telling, which one late picture cannot move.
struct FlashClockZero {
  double zero = 0;
  std::vector<bool> seen;  // by burst number: its flash is in the video

  int flashesSeen() const { return static_cast<int>(std::count(seen.begin(), seen.end(), true)); }
};

// `video` probed at the square's point and along its clock strip; `scale`:
// the video's pixels per screen pixel.
inline FlashClockZero flashClockZero(const ProbedVideo& video, double scale, double guessZero,
                                     const std::vector<ToneFlashStimulus::Burst>& bursts,
                                     double flashSeconds) {
  FlashClockZero out;
  out.seen.assign(bursts.size(), false);
  std::vector<double> zeros;
  for (std::size_t i = 0; i < video.pointLuma.size() && i < video.rowLuma.size(); ++i) {
    if (video.pointLuma[i].second <= 128 || bursts.empty()) continue;
    const auto& row = video.rowLuma[i].second;
    std::size_t bar = 0;
    while (bar < row.size() && row[bar] > 128) ++bar;
    const double fraction = double(bar) / scale / ToneFlashStimulus::kSquare;
    if (fraction <= 0.02 || fraction >= 0.98) continue;
    const double fileTime = video.rowLuma[i].first;
    const double hostGuess = guessZero + fileTime;
    std::size_t nearest = 0;
    for (std::size_t b = 1; b < bursts.size(); ++b) {
      if (std::abs(bursts[b].flashHostTime - hostGuess) <
          std::abs(bursts[nearest].flashHostTime - hostGuess))
        nearest = b;
    }
    out.seen[nearest] = true;
    zeros.push_back(bursts[nearest].flashHostTime + fraction * flashSeconds - fileTime);
  }
  if (!zeros.empty()) {
    std::nth_element(zeros.begin(), zeros.begin() + zeros.size() / 2, zeros.end());
    out.zero = zeros[zeros.size() / 2];
  }
  return out;
}

}  // namespace quendix::test
