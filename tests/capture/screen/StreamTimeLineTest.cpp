#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "capture/screen/StreamTimeLine.h"

namespace quendix {
namespace {

// Host times in frame ticks of 1/60 s after an arbitrary start.
MediaTime tick(std::int64_t n) {
  return MediaTime::make(5'000'000'000LL + (n * 1'000'000'000LL + 30) / 60,
                         MediaTime::kHostTimescale);
}

TEST(StreamTimeLineTest, FramesLandOnWholeFrameTimesWithPausesCutOut) {
  struct Row {
    const char* name;
    std::function<void(StreamTimeLine&, std::vector<std::int64_t>&)> run;
    std::vector<std::int64_t> expected;  // on the 60000 time scale
  };
  // A frame left out is written as -1.
  auto place = [](StreamTimeLine& t, std::vector<std::int64_t>& out, std::int64_t n,
                  MediaTime shift = MediaTime::zero()) {
    const auto placed = t.place(tick(n) + shift);
    out.push_back(placed.dropped ? -1 : placed.time.value());
  };
  const MediaTime ms3 = MediaTime::make(3, 1000);
  const Row rows[] = {
      {.name = "ticks skipped by a still screen stay whole",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             for (std::int64_t n : {600, 601, 603, 1200, 1201}) place(t, out, n);
           },
       .expected = {0, 1000, 3000, 600'000, 601'000}},
      {.name = "a pause over a still screen is cut as long as it lasted",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             place(t, out, 10);
             place(t, out, 40);
             t.pause(tick(50), true);
             t.resume(tick(700), true);
             place(t, out, 701);
             place(t, out, 702);
           },
       .expected = {0, 30'000, 41'000, 42'000}},
      {.name = "the owner's measure of the pause is the one cut",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             place(t, out, 10);
             t.pause(tick(50), true);
             t.resume(tick(700), true, MediaTime::make(10, 1));
             place(t, out, 670);  // 11 s after the first frame, 10 s of it paused
           },
       .expected = {0, 60'000}},
      {.name = "a pause before the first frame changes nothing",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             t.pause(tick(5), true);
             t.resume(tick(8), true);
             place(t, out, 10);
             place(t, out, 12);
           },
       .expected = {0, 2000}},
      {.name = "the frames after a cut stay a frame time after those before it",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             place(t, out, 10);
             place(t, out, 40);
             // The pause starts 3 ms after the last frame and its span ends
             // just before the next tick: that frame would land 3 ms later.
             t.pause(tick(40) + ms3, true);
             t.resume(tick(101), true, (tick(100) - tick(40)));
             place(t, out, 100, ms3 + ms3);
             place(t, out, 101, ms3 + ms3);
             place(t, out, 140, ms3 + ms3);
           },
       .expected = {0, 30'000, 31'000, 32'000, 70'360}},
      {.name = "a frame captured in the pause and handed over after it is left out",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             place(t, out, 10);
             t.pause(tick(50), true);
             t.resume(tick(700), true);
             place(t, out, 699);
             place(t, out, 700);
           },
       .expected = {0, -1, 40'000}},
      {.name = "a pause before the session changes nothing",
       .run =
           [&](StreamTimeLine& t, auto& out) {
             t.pause(tick(5), false);
             t.resume(tick(8), false);
             place(t, out, 10);
             place(t, out, 12);
           },
       .expected = {0, 2000}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StreamTimeLine line;
    std::vector<std::int64_t> out;
    r.run(line, out);
    EXPECT_EQ(out, r.expected);
  }
}

TEST(StreamTimeLineTest, TheTrailingFrameEndsOnAWholeFrameTimeOrNotAtAll) {
  StreamTimeLine line;
  line.place(tick(60));
  const MediaTime last = line.place(tick(120)).time;  // 1 s
  struct Row {
    const char* name;
    MediaTime end;
    std::optional<std::int64_t> expected;
  };
  const Row rows[] = {
      {.name = "within a frame time of the last frame", .end = tick(121), .expected = std::nullopt},
      {.name = "between two ticks: the earlier",
       .end = tick(300) + MediaTime::make(7, 1000),
       .expected = 240'000},
      {.name = "no end", .end = MediaTime::invalid(), .expected = std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto end = line.trailingEnd(r.end, last);
    ASSERT_EQ(end.has_value(), r.expected.has_value());
    if (end) {
      EXPECT_EQ(end->convertScale(60000).value(), *r.expected);
    }
  }
}

}  // namespace
}  // namespace quendix
