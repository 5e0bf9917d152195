#include "recording_session/Uuid.h"

#include <mutex>
#include <random>

namespace quendix {

Uuid Uuid::random() {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  Uuid uuid;
  {
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < uuid.bytes.size(); i += 8) {
      std::uint64_t word = engine();
      for (std::size_t j = 0; j < 8; ++j)
        uuid.bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
  }
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

std::string Uuid::uuidString() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace quendix
