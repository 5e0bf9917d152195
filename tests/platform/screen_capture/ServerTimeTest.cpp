#include <gtest/gtest.h>

#include "platform/screen_capture/ServerTime.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// The server stamps its requests with the milliseconds of the host's
// monotonic clock, modulo 2^32: a stamp between the request and its reply
// is the host time of the moment the server handled it; a stamp of another
// clock is none.
TEST(ServerTime, AStampBetweenRequestAndReplyIsTheHostTimeOfIt) {
  constexpr std::int64_t kWrap = std::int64_t{1} << 32;
  const auto host = [](std::int64_t ms) { return Clock::TimePoint(std::chrono::milliseconds(ms)); };
  const auto serverMs = [&](std::int64_t ms) { return static_cast<std::uint32_t>(ms % kWrap); };
  struct Case {
    const char* name;
    std::int64_t askedMs, answeredMs;
    std::uint32_t stamp;
    std::optional<std::int64_t> expectedMs;
  };
  const std::int64_t base = 5 * kWrap + 1'000'000;
  const Case cases[] = {
      {"answered 300 ms after it was asked, handled at its end", base, base + 301,
       serverMs(base + 300), base + 300},
      {"handled at once", base, base + 301, serverMs(base + 1), base + 1},
      {"across the wrap of the server's count", 6 * kWrap - 100, 6 * kWrap + 200,
       serverMs(6 * kWrap + 150), 6 * kWrap + 150},
      {"a coarse server clock a millisecond behind the request", base + 10, base + 20,
       serverMs(base + 9), base + 10},
      {"another clock's stamp", base, base + 301, serverMs(base + 90'000), std::nullopt},
      {"another clock's stamp, behind", base, base + 301, serverMs(base - 40'000), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = serverTimeOnHost(c.stamp, host(c.askedMs), host(c.answeredMs));
    ASSERT_EQ(got.has_value(), c.expectedMs.has_value());
    if (got) {
      EXPECT_EQ(*got, host(*c.expectedMs));
    }
  }
}

}  // namespace
}  // namespace quendix
