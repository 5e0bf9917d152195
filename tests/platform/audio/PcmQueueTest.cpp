#include "platform/audio/linux/PcmQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

namespace quendix {
namespace {

TEST(PcmQueueTest, KeepsBytesInOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
  PcmQueue queue(10);
  const std::uint8_t first[] = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(queue.push(first, 7));
  EXPECT_FALSE(queue.push(first, 4)) << "4 bytes do not fit in the 3 left";
  std::uint8_t out[10] = {};
  ASSERT_EQ(queue.pop(out, 5), 5u);
  const std::uint8_t second[] = {8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_TRUE(queue.push(second, 8));  // wraps
  ASSERT_EQ(queue.pop(out, 10), 10u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 10),
            (std::vector<std::uint8_t>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(queue.pop(out, 10), 0u);
}

TEST(PcmQueueTest, HandsEveryByteFromTheProducerToTheConsumer) {
  PcmQueue queue(1000);
  constexpr std::size_t kTotal = 1'000'000;
  std::vector<std::uint8_t> received;
  received.reserve(kTotal);
  std::thread consumer([&] {
    std::uint8_t chunk[333];
    while (received.size() < kTotal) {
      queue.waitForData();
      for (std::size_t n; (n = queue.pop(chunk, sizeof chunk)) > 0;) {
        received.insert(received.end(), chunk, chunk + n);
      }
    }
  });
  std::uint8_t slice[97];
  std::size_t sent = 0;
  while (sent < kTotal) {
    const std::size_t n = std::min(sizeof slice, kTotal - sent);
    for (std::size_t i = 0; i < n; ++i) slice[i] = static_cast<std::uint8_t>((sent + i) % 251);
    if (queue.push(slice, n)) sent += n;  // a full queue refuses; the producer tries again
  }
  consumer.join();
  for (std::size_t i = 0; i < kTotal; ++i) {
    ASSERT_EQ(received[i], i % 251) << "at " << i;
  }
}

}  // namespace
}  // namespace quendix
