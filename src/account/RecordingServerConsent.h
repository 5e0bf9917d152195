#pragma once

#include <cstdint>

namespace quendix {

// The service's record of one user's recording agreement: agreed, with the
// agreed version, or none. Two values are equal when both are none, or both
// agreed with the same version.
struct RecordingServerConsent {
  enum class Kind { agreed, none };
  Kind kind = Kind::none;
  std::int64_t version = 0;  // agreed only

  static RecordingServerConsent agreed(std::int64_t version) { return {Kind::agreed, version}; }
  static RecordingServerConsent none() { return {Kind::none, 0}; }

  bool operator==(const RecordingServerConsent& other) const {
    return kind == other.kind && (kind == Kind::none || version == other.version);
  }
};

}  // namespace quendix
