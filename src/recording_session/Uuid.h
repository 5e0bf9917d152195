#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quendix {

// A random (version 4) UUID: the identity of one recording attempt.
// `uuidString()` is the canonical upper-case form
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F". Value type; thread-safe to make.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  static Uuid random();
  std::string uuidString() const;

  bool operator==(const Uuid&) const = default;
};

}  // namespace quendix
