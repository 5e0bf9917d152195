#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/PixelFormat.h"

namespace quendix {

// How many pictures a capture keeps in flight, and how often it makes one
// while its consumer is behind, so that a stall of the consumer (a key
// frame, a burst of motion, a busy machine) is ridden out for half a second
// within a bound in bytes as well as in time.
//
// Up to `depth` pictures held downstream, every slot may get a picture.
// Beyond that come the stall's pictures, at most `kStallBytes` of them (at
// least one): each waits for more slots since the last picture than the one
// before it, the waits doubling, and together they span at least half a
// second of slots. A change made in a slot without a picture shows in the
// next picture (the slot counts as missed), so the stall ends with the
// latest picture held, not with an old one. At 1080p that is four pictures
// for the stall instead of thirty full copies; areas small enough to fit
// thirty pictures in the bound keep every slot's picture.
class StallBudget {
 public:
  static constexpr double kStallSeconds = 0.5;
  static constexpr std::size_t kStallBytes = 12u << 20;

  // `interval`: seconds per slot; `pictureBytes`: one picture's size.
  StallBudget(int depth, double interval, std::size_t pictureBytes)
      : depth_(static_cast<std::size_t>(std::max(1, depth))) {
    const double slot = interval > 0 ? interval : 1.0 / 60;
    const auto slots = static_cast<std::int64_t>(std::ceil(kStallSeconds / slot - 1e-9));
    const std::size_t byBytes =
        std::max<std::size_t>(1, kStallBytes / std::max<std::size_t>(1, pictureBytes));
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(1, slots)), byBytes);
    // Shares 1, 2, 4 ... of the stall's slots, each rounded up: their sum
    // is at least the whole stall.
    const double whole = std::ldexp(1.0, static_cast<int>(std::min<std::size_t>(count, 60))) - 1;
    for (std::size_t k = 0; k < count; ++k) {
      const double share = static_cast<double>(slots) *
                           std::ldexp(1.0, static_cast<int>(std::min<std::size_t>(k, 60))) / whole;
      waits_.push_back(
          std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(share - 1e-9))));
    }
  }

  // About one picture's bytes (rows padded for alignment aside).
  static std::size_t pictureBytes(PixelFormat format, int width, int height) {
    const auto pixels = static_cast<std::size_t>(std::max(0, width)) *
                        static_cast<std::size_t>(std::max(0, height));
    return format == PixelFormat::nv12VideoRange ? pixels * 3 / 2 : pixels * 4;
  }

  // Pictures that may exist at once: the pool's capacity.
  std::size_t capacity() const { return depth_ + waits_.size(); }
  std::size_t stallPictures() const { return waits_.size(); }
  // Slots the stall's pictures span together.
  std::int64_t stallSlots() const {
    std::int64_t sum = 0;
    for (const auto w : waits_) sum += w;
    return sum;
  }

  // Whether a picture may be made now, with `inFlight` pictures held
  // downstream and `slotsSinceLastPicture` slots since the last one.
  bool admits(std::size_t inFlight, std::int64_t slotsSinceLastPicture) const {
    if (inFlight < depth_) return true;
    const std::size_t k = inFlight - depth_;
    return k < waits_.size() && slotsSinceLastPicture >= waits_[k];
  }

 private:
  std::size_t depth_;
  std::vector<std::int64_t> waits_;
};

}  // namespace quendix
